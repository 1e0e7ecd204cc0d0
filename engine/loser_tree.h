// A tree of losers: the k-way merge's way of finding the next line among k sorted sources.
//
// Leaf i (source i) is node k + i, node t's children are 2t and 2t + 1; each inner node keeps the
// loser of the match played there, node 0 the overall winner. A source's next line plays its way
// up from its leaf, one match per level. `before(a, b)` says whether source a's current line comes
// first; a source at its end must come after every other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace trellion {

class LoserTree {
public:
  // Plays the current lines of sources 0 to k - 1 in, k > 0.
  template <class Before> LoserTree(std::size_t k, Before&& before) : k_(k), tree_(k, SIZE_MAX) {
    for (std::size_t i = 0; i < k; ++i) {
      std::size_t s = i, t = (k + i) / 2;
      for (; t > 0; t /= 2) {
        if (tree_[t] == SIZE_MAX) // the first of the node's two players waits there for the other
          break;
        if (before(tree_[t], s))
          std::swap(s, tree_[t]);
      }
      tree_[t] = s;
    }
  }

  // The source whose line comes first.
  std::size_t winner() const { return tree_[0]; }

  // The winner has moved on to its next line: plays it up to the root.
  template <class Before> void replay(Before&& before) {
    std::size_t s = tree_[0];
    for (std::size_t t = (k_ + s) / 2; t > 0; t /= 2)
      if (before(tree_[t], s))
        std::swap(s, tree_[t]);
    tree_[0] = s;
  }

private:
  std::size_t k_;
  std::vector<std::size_t> tree_;
};

} // namespace trellion
