// trellion-patternbench: the pattern language's search and replace on column values, one line per
// case with the time it took. ASCII cases run over many short values as a column of a file would;
// the long-value cases run over one value of 200,000 bytes, where a search that retried every start
// and rescanned the same run each time would take seconds.
//
//   trellion-patternbench [REPEATS]     (default 3; the best time of the repeats is printed)
#include "match/search_replace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace trellion;

namespace {

struct Case {
  const char* name;
  const char* search;
  const char* replace;
  const std::vector<std::string>* values;
};

// Short values like the benchmark data's fields: words, numbers, codes and names.
std::vector<std::string> ShortValues(int count, bool utf8) {
  static const char* words[] = {"alpha", "Bravo", "charlie", "Delta", "echo", "dog and cat", "Golf", "hotel"};
  static const char* names[] = {"Zo\xc3\xab",
                                "Andr\xc3\xa9",
                                "\xce\x91\xce\xb8\xce\xae\xce\xbd\xce\xb1",
                                "\xe6\x9d\xb1\xe4\xba\xac",
                                "Stra\xc3\x9f"
                                "e",
                                "\xc3\x89lodie"};
  std::mt19937 random(1);
  std::vector<std::string> values;
  values.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::string v = utf8 ? names[random() % 6] : words[random() % 8];
    v += ' ';
    v += std::to_string(random() % 100000);
    v += i % 3 ? " x07" : " abc";
    values.push_back(std::move(v));
  }
  return values;
}

double Run(const Case& c) {
  SearchReplace sr;
  sr.searchText = c.search;
  sr.replaceText = c.replace;
  sr.expression = std::make_unique<SearchExpression>(c.search, c.replace);
  std::string out;
  std::size_t bytes = 0;
  auto start = std::chrono::steady_clock::now();
  for (const std::string& v : *c.values) {
    sr.replaceAll(v, out);
    bytes += out.size();
  }
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (bytes == 1) // keeps the work from being optimised away
    std::puts("");
  return took.count();
}

} // namespace

int main(int argc, char** argv) {
  int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::vector<std::string> ascii = ShortValues(200000, false);
  const std::vector<std::string> utf8 = ShortValues(200000, true);
  const std::vector<std::string> longRun = {std::string(200000, 'a')};
  const std::vector<std::string> longRunEnd = {std::string(200000, 'a') + "b"};
  const std::vector<std::string> longGap = {std::string(100000, 'x') + std::string(100000, 'a') + "y"};
  const Case cases[] = {
      {"ascii digits (%1)", "+[0-9]", "(%1)", &ascii},
      {"ascii group", "(cat|dog)", "pet", &ascii},
      {"ascii counter", "*[0-9]", "%1>", &ascii},
      {"ascii upper", "+[a-z]", "%1>", &ascii},
      {"ascii a*b", "a*b", "X", &ascii},
      {"ascii literal$", "abc$", "X", &ascii},
      {"ascii ?", "?", "<%1>", &ascii},
      {"utf8 upper", "+[a-z\xc3\xa0-\xc3\xbf]", "%1>", &utf8},
      {"utf8 ?", "?", "<%1>", &utf8},
      {"utf8 literal", "\xc3\xa9lodie", "X", &utf8},
      {"long a*b (200,000 bytes)", "a*b", "X", &longRun},
      {"long a*b found at end", "a*b", "X", &longRunEnd},
      {"long +[a]b", "+[a]b", "X", &longRun},
      {"long a+3[b]", "a+3[b]", "X", &longRun},
      {"long x*(a)y", "x*(a)y", "X", &longGap},
  };
  for (const Case& c : cases) {
    double best = 1e300;
    for (int r = 0; r < repeats; ++r)
      best = std::min(best, Run(c));
    std::printf("%-28s %10.3f ms\n", c.name, best * 1000);
    std::fflush(stdout);
  }
  return 0;
}
