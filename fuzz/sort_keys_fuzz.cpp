// Sort-format parsing and the digit-aware comparisons.
// Input: sort format LF text a LF text b LF text c.
#include "engine/keys.h"
#include "engine/lines.h"
#include "fuzz/fuzz_input.h"

using namespace trellion;
using trellion::fuzz::FuzzInput;

static int sign(int v) {
  return (v > 0) - (v < 0);
}

static void checkOrder(int (*cmp)(std::string_view, std::string_view), bool caseSensitive, std::string_view a,
                       std::string_view b, std::string_view c) {
  const int ab = cmp(a, b), bc = cmp(b, c), ac = cmp(a, c);
  FUZZ_CHECK(ab >= -1 && ab <= 1);
  FUZZ_CHECK(cmp(a, a) == 0);
  FUZZ_CHECK(cmp(b, a) == -ab);
  FUZZ_CHECK(cmp(c, b) == -bc);
  // A sort relies on a transitive order: a <= b <= c means a <= c, with a < c when either is <.
  if (ab <= 0 && bc <= 0)
    FUZZ_CHECK(ac <= 0 && (ac < 0 || (ab == 0 && bc == 0)));
  if (ab >= 0 && bc >= 0)
    FUZZ_CHECK(ac >= 0 && (ac > 0 || (ab == 0 && bc == 0)));
  // Where the prefixes differ they decide, so they must agree with the comparison.
  const std::uint64_t pa = KeyPrefix(a, caseSensitive), pb = KeyPrefix(b, caseSensitive);
  if (pa != pb)
    FUZZ_CHECK((pa < pb ? -1 : 1) == ab);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  std::string_view format = in.field();
  std::string_view a = in.field(), b = in.field(), c = in.rest();

  std::vector<SortKey> keys;
  int n = ParseSortFormat(keys, format);
  FUZZ_CHECK(n == static_cast<int>(keys.size()));
  // The printed format reads back to itself.
  std::string printed = GetSortFormat(keys);
  std::vector<SortKey> again;
  ParseSortFormat(again, printed);
  FUZZ_CHECK(GetSortFormat(again) == printed);
  KeyListEntries(keys);
  KeysUsable(keys);

  checkOrder(CompareNatural, true, a, b, c);
  checkOrder(CompareNaturalNoCase, false, a, b, c);
  FUZZ_CHECK(sign(CompareNaturalNoCase(a, b)) == CompareNaturalNoCase(a, b));
  return 0;
}
