// JobDraft: the job the wizard edits, page by page, before it runs.
//
// It is the job record and its file set (SortJob, which the run reads), the wizard's own data
// about the job (the preview of the first input, the last script, ...), and the sort keys and
// output items as the lists the sort and output pages show. Those lists are changed here only:
// every change (add, apply, move, remove) writes the list back to its format text (m_sortFormat,
// m_outputFormat) in one place, so the job always says what the pages show. A format text set
// from elsewhere (a script, the default for a new input) is read into its list again with
// ReadFormats or SetOutputFormat, and kept as it was written until the list is changed.
#pragma once

#include "engine/format.h"
#include "engine/keys.h"
#include "engine/sort_job.h"
#include "script/job_script.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace trellion {

class JobDraft : public SortJob {
public:
  static constexpr int kDefaultPreviewLines = 5;

  JobDraft();
  ~JobDraft();

  // The sort keys in priority order. Changes out of range do nothing and return false.
  const std::vector<SortKey>& keys() const { return m_keys; }
  void AddKey(const SortKey& key);
  bool ApplyKey(int index, const SortKey& key);
  bool MoveKey(int from, int to); // swaps the two keys
  bool RemoveKey(int index);
  // Writes the keys to m_sortFormat.
  void StoreKeys();

  // The output items in order, the same way.
  const OutputItems& items() const { return m_items; }
  void AddItem(std::unique_ptr<OutputItem> item);
  // Lets `edit` change item `index`, then stores the items.
  bool EditItem(int index, const std::function<void(OutputItem&)>& edit);
  bool MoveItem(int from, int to); // swaps the two items
  bool RemoveItem(int index);
  // Writes the items to m_outputFormat.
  void StoreItems();

  // The output preview of the first m_previewLines lines of m_previewText (FormatPreview).
  std::string PreviewOutput(char delimiter, char quote);

  // Reads the keys and items from the format texts, which stay as they are.
  void ReadFormats();
  // Sets the output format to `text` and reads its items.
  void SetOutputFormat(const std::string& text);

  // A new input specification: its file set is listed again, and an output format that is still
  // the default built for the old input is built again for the new one.
  void SetFileSpec(const std::string& spec);
  // Loads the script at `path` (unchanged on failure); the file set is cleared when the script
  // changed the file specification, and a loaded output format is the script's, not a default.
  ScriptLoadResult LoadScript(const std::string& path);

  // The wizard's own data about the job; see the pages for who edits what.
  std::string m_lastScript;                  // full path of the last script loaded with Load Script
  int m_previewLines = kDefaultPreviewLines; // lines shown in the preview grids, 5 to 50
  int m_columnCount = 0;                     // columns found in m_previewText
  std::string m_previewText;                 // the start of the first input file, for previews
  // The default output definition the output page last built for the input; a new input rebuilds
  // the format only while it is still this default (a script's or an edited format stays).
  std::string m_defaultOutputFormat;
  bool m_inputOrderConfirmed = false; // the user chose to run without a sort key

private:
  std::vector<SortKey> m_keys;
  OutputItems m_items;
};

} // namespace trellion
