// File-mask lists: splitting, compiling and matching names in directories.
// Input: mask list LF directory below the root LF file name (the rest).
#include "fileset/file_mask.h"
#include "fuzz/fuzz_input.h"

#include <string>

using namespace trellion;
using trellion::fuzz::FuzzInput;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  std::string_view maskText = in.field();
  std::string directory(in.field());
  std::string_view name = in.rest();
  if (name.find('/') != std::string_view::npos)
    return 0;
  // A directory below the root begins and ends with '/'.
  if (directory.empty() || directory.front() != '/')
    directory.insert(0, "/");
  if (directory.back() != '/')
    directory.push_back('/');

  for (const MaskPiece& piece : SplitMaskList(maskText))
    SplitMaskPath(piece.text);
  MaskList masks = CompileMaskList(maskText);
  SelectFile(masks, directory, name);
  const std::string root = "/data/root/";
  const std::string fullPath = root + directory.substr(1) + std::string(name);
  for (auto& mask : masks) {
    bool entry = mask->matchesEntry(directory, name);
    FUZZ_CHECK(mask->matches(fullPath, root) == entry);
  }
  return 0;
}
