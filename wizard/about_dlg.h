// CAboutDlg: the about box, "About Trellion".
//
// The application icon at twice its size (CIconButton), the version, the encodings it reads, two
// links (the web site and a mail address, CHyperlinkEdit) and four lines about the system: available
// memory in KB, the math co-processor ("Present"), the free space of the file system holding the
// current directory, and system resources ("N/A").
#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;

namespace trellion {

class CHyperlinkEdit;
class CIconButton;

// The links' targets.
inline constexpr const char* kWebSiteUrl = "https://www.brisbel.example/trellion/";
inline constexpr const char* kMailUrl = "mailto:trellion@brisbel.example";

class CAboutDlg : public QDialog {
  Q_OBJECT
public:
  explicit CAboutDlg(QWidget* parent = nullptr);

  CHyperlinkEdit* webLink() const { return m_webLink; }
  CHyperlinkEdit* mailLink() const { return m_mailLink; }

private:
  CHyperlinkEdit* m_mailLink;
  CHyperlinkEdit* m_webLink;
  CIconButton* m_icon;
};

// A byte count for people: "%ld bytes" below 1024, "%.0lf KB" below 1048576, "%.2lf MB" up to and
// including 1073741824, "%.2lf GB" above.
QString FormatByteSize(double bytes);

// Available physical memory in bytes, or nothing when the system does not say.
std::optional<unsigned long long> AvailableMemory();
// Free bytes of the file system holding `directory`, or nothing when it cannot be asked.
std::optional<unsigned long long> FreeDiskSpace(const QString& directory);

// The about box's value texts: "<n> KB Free" for memory; "<size> Free" for a disk, or
// "Unavailable" when the size is not known.
QString MemoryText(std::optional<unsigned long long> bytes);
QString DiskSpaceText(std::optional<unsigned long long> bytes);
// "Encodings: UTF-8, UTF-16 and <n> code pages", n counted from the known encodings.
QString EncodingsText();

} // namespace trellion
