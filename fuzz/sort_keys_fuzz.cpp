// Sort-format parsing, the digit-aware comparisons, and every key's own comparison (N and Q
// letters included) with the prefixes the sort keeps of its fields.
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

// True when `text` could be a field of a line: no byte below 0x09 (those make a file binary), so
// that a prefix padded with zeros holds short texts whole.
static bool textual(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x09)
      return false;
  return true;
}

// The whole comparison of one key must be an order the prefixes agree with.
static void checkKeyOrder(const SortKey& key, std::string_view a, std::string_view b, std::string_view c) {
  const bool cs = key.caseSensitive != 0;
  auto cmp = [&](std::string_view x, std::string_view y) { return CompareKeyFields(x, y, key, cs); };
  const int ab = cmp(a, b), bc = cmp(b, c), ac = cmp(a, c);
  FUZZ_CHECK(ab >= -1 && ab <= 1);
  FUZZ_CHECK(cmp(a, a) == 0);
  FUZZ_CHECK(cmp(b, a) == -ab);
  if (ab <= 0 && bc <= 0)
    FUZZ_CHECK(ac <= 0 && (ac < 0 || (ab == 0 && bc == 0)));
  if (ab >= 0 && bc >= 0)
    FUZZ_CHECK(ac >= 0 && (ac > 0 || (ab == 0 && bc == 0)));
  const std::uint64_t pa = SortKeyPrefix(a, key, cs), pb = SortKeyPrefix(b, key, cs);
  if (pa != pb)
    FUZZ_CHECK((pa < pb ? -1 : 1) == ab);
  else if (PrefixDecides(pa, a.size(), b.size(), key) && textual(a) && textual(b))
    FUZZ_CHECK(ab == 0);
  // A field is a number exactly when its numeric prefix is not 0.
  double value;
  std::string scratch;
  if (key.numeric)
    FUZZ_CHECK(ReadKeyNumber(key.unquote ? UnquotedKey(a, scratch) : a, value) == (pa != 0));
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

  // Every combination of letters, and the keys the format gives.
  for (int letters = 0; letters < 8; ++letters) {
    SortKey key;
    key.column = 0;
    key.caseSensitive = letters & 1;
    key.numeric = (letters >> 1) & 1;
    key.unquote = (letters >> 2) & 1;
    checkKeyOrder(key, a, b, c);
  }
  for (const SortKey& key : keys)
    checkKeyOrder(key, a, b, c);

  checkOrder(CompareNatural, true, a, b, c);
  checkOrder(CompareNaturalNoCase, false, a, b, c);
  FUZZ_CHECK(sign(CompareNaturalNoCase(a, b)) == CompareNaturalNoCase(a, b));
  return 0;
}
