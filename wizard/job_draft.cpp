/*
 * Keeps the key and item lists in step with their format texts. Each change to a list is
 * bounds-checked through a helper, and then StoreKeys or StoreItems rewrites the matching text.
 * ReadFormats and SetOutputFormat parse texts back into the lists. SetFileSpec and LoadScript
 * clear the file set when the input changes, and keep m_defaultOutputFormat marking whether the
 * output format is still a generated default.
 */
#include "wizard/job_draft.h"

#include "engine/preview.h"

#include <utility>

namespace trellion {

namespace {
// A negative index is rejected before any cast to size_t, so -1 never becomes a huge position.
template <typename List> bool inRange(const List& list, int index) {
  return index >= 0 && index < static_cast<int>(list.size());
}

// Swaps rather than moves: from 0 to 2 turns [a,b,c] into [c,b,a].
template <typename List> bool swapEntries(List& list, int from, int to) {
  if (!inRange(list, from) || !inRange(list, to))
    return false;
  std::swap(list[static_cast<std::size_t>(from)], list[static_cast<std::size_t>(to)]);
  return true;
}

template <typename List> bool eraseEntry(List& list, int index) {
  if (!inRange(list, index))
    return false;
  list.erase(list.begin() + index);
  return true;
}
} // namespace

JobDraft::JobDraft() = default;
JobDraft::~JobDraft() = default;

void JobDraft::StoreKeys() {
  m_sortFormat = GetSortFormat(m_keys);
}

void JobDraft::AddKey(const SortKey& key) {
  m_keys.push_back(key);
  StoreKeys();
}

bool JobDraft::ApplyKey(int index, const SortKey& key) {
  if (!inRange(m_keys, index))
    return false;
  m_keys[static_cast<std::size_t>(index)] = key;
  StoreKeys();
  return true;
}

bool JobDraft::MoveKey(int from, int to) {
  if (!swapEntries(m_keys, from, to))
    return false;
  StoreKeys();
  return true;
}

bool JobDraft::RemoveKey(int index) {
  if (!eraseEntry(m_keys, index))
    return false;
  StoreKeys();
  return true;
}

void JobDraft::StoreItems() {
  m_outputFormat = GetOutputFormat(m_items);
}

void JobDraft::AddItem(std::unique_ptr<OutputItem> item) {
  m_items.push_back(std::move(item));
  StoreItems();
}

// Out of range, `edit` is never called; in range, it runs before StoreItems so the text includes
// the change.
bool JobDraft::EditItem(int index, const std::function<void(OutputItem&)>& edit) {
  if (!inRange(m_items, index))
    return false;
  edit(*m_items[static_cast<std::size_t>(index)]);
  StoreItems();
  return true;
}

bool JobDraft::MoveItem(int from, int to) {
  if (!swapEntries(m_items, from, to))
    return false;
  StoreItems();
  return true;
}

bool JobDraft::RemoveItem(int index) {
  if (!eraseEntry(m_items, index))
    return false;
  StoreItems();
  return true;
}

void JobDraft::ReadFormats() {
  ParseOutputFormat(m_items, m_outputFormat);
  ParseSortFormat(m_keys, m_sortFormat);
}

// The text is kept exactly as given; only the items are parsed again.
void JobDraft::SetOutputFormat(const std::string& text) {
  m_outputFormat = text;
  ParseOutputFormat(m_items, m_outputFormat);
}

std::string JobDraft::PreviewOutput(char delimiter, char quote) {
  return FormatPreview(m_previewText, delimiter, quote, m_items, m_previewLines);
}

void JobDraft::SetFileSpec(const std::string& spec) {
  // The same spec changes nothing, so the file set is not listed again needlessly.
  if (spec == m_fileSpec)
    return;
  m_fileSpec = spec;
  m_fileSet.clear();
  // Only a format still equal to the last built default is emptied; a format from a script or
  // edited by hand differs and stays.
  if (m_outputFormat == m_defaultOutputFormat)
    m_outputFormat.clear();
}

ScriptLoadResult JobDraft::LoadScript(const std::string& path) {
  ScriptLoadResult result = trellion::LoadScript(*this, path);
  if (result.fileSpecChanged)
    m_fileSet.clear();
  // After a successful load the format belongs to the script, so an empty default keeps
  // SetFileSpec from discarding it even if the texts happen to match.
  if (result.ok())
    m_defaultOutputFormat.clear();
  return result;
}

} // namespace trellion
