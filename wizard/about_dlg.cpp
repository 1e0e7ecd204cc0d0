/*
 * Builds the about box and works out the system figures it shows. Free helpers read available
 * memory from /proc/meminfo, falling back to sysinfo, and free disk space from statvfs. They turn
 * byte counts into texts through printf formats taken from the string table. The CAboutDlg
 * constructor creates every widget and lays them out as a grid above a separator line and a form
 * of four values. It fills those values only after the layout is built, so each figure is computed
 * once, when the dialog is made.
 */
#include "wizard/about_dlg.h"

#include "controls/hyperlink_edit.h"
#include "controls/icon_button.h"
#include "engine/encoding.h"
#include "res/strings.h"
#include "wizard/ui_text.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>

namespace trellion {

namespace {
// printf with a format from the string table (the program's own constant texts).
template <typename T> QString formatNumber(int id, T value) {
  // The format is a printf pattern, so T must match its conversion: long for the bytes entry,
  // double for the KB, MB and GB entries, and unsigned long for the memory text. An empty format
  // gives an empty result.
  std::string format(LoadString(id));
  if (format.empty())
    return {};
  char buffer[64];
  // snprintf cuts any output longer than 63 bytes and always terminates the buffer.
  std::snprintf(buffer, sizeof buffer, format.c_str(), value);
  return QString::fromUtf8(buffer);
}

QLabel* valueLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  // The figure can be selected with the mouse for copying but cannot be edited.
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}
} // namespace

// The thresholds are binary units. 1023 prints as bytes, and 1536 gives 1536/1024 = 1.5 under the
// KB format. Exactly 1073741824 still falls to MB as 1.00, because GB needs strictly more.
QString FormatByteSize(double bytes) {
  if (bytes < 1024)
    return formatNumber(IDS_SIZE_BYTES, static_cast<long>(bytes));
  if (bytes < 1048576)
    return formatNumber(IDS_SIZE_KB, bytes / 1024);
  if (bytes > 1073741824)
    return formatNumber(IDS_SIZE_GB, bytes / 1073741824);
  return formatNumber(IDS_SIZE_MB, bytes / 1048576);
}

std::optional<unsigned long long> AvailableMemory() {
  // MemAvailable is preferred. If the file can't be opened, or it has no parsable MemAvailable
  // line, the code falls through to sysinfo.
  QFile meminfo("/proc/meminfo");
  if (meminfo.open(QIODevice::ReadOnly)) {
    while (!meminfo.atEnd()) {
      QByteArray line = meminfo.readLine();
      if (!line.startsWith("MemAvailable:"))
        continue;
      bool ok = false;
      // A line reads like "MemAvailable:   8123456 kB". Dropping the 13-character key, trimming
      // and taking the first blank-separated word leaves "8123456", which is in KiB, hence the
      // multiply by 1024.
      unsigned long long kb = line.mid(13).trimmed().split(' ').first().toULongLong(&ok);
      if (ok)
        return kb * 1024;
    }
  }
  struct sysinfo info {};
  if (::sysinfo(&info) != 0)
    return std::nullopt;
  // freeram counts units of mem_unit bytes. Widening to 64 bits before the multiply keeps the
  // product from overflowing an unsigned long.
  return static_cast<unsigned long long>(info.freeram) * info.mem_unit;
}

std::optional<unsigned long long> FreeDiskSpace(const QString& directory) {
  struct statvfs fs {};
  // encodeName gives the local 8-bit file-name bytes that statvfs expects.
  if (::statvfs(QFile::encodeName(directory).constData(), &fs) != 0)
    return std::nullopt;
  // What the user may write (df's "Avail"), not the blocks kept back for the superuser too.
  return static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
}

QString MemoryText(std::optional<unsigned long long> bytes) {
  if (!bytes)
    return Text(IDS_UNAVAILABLE);
  // The bytes are turned back into KB, dropping the remainder: 8318418944 bytes prints as 8123456.
  return formatNumber(IDS_MEMORY_KB_FREE, static_cast<unsigned long>(*bytes / 1024));
}

QString DiskSpaceText(std::optional<unsigned long long> bytes) {
  if (!bytes)
    return Text(IDS_UNAVAILABLE);
  // The " Free" of "%lu KB Free": what follows its "%lu K" and one more character.
  QString kbFree = Text(IDS_DISK_KB_FREE);
  // For "%lu KB Free", unit is 0 and mid(6) skips "%lu KB", leaving " Free". If "%lu K" is absent,
  // the suffix is empty and the size stands alone.
  qsizetype unit = kbFree.indexOf("%lu K");
  QString free = unit < 0 ? QString() : kbFree.mid(unit + 6);
  return FormatByteSize(static_cast<double>(*bytes)) + free;
}

QString EncodingsText() {
  const auto& names = KnownEncodings();
  const auto codePages = std::count_if(names.begin(), names.end(), [](const std::string& name) {
    return ChoiceOf(name) == EncodingChoice::CodePage;
  });
  // The count goes in by literal replacement of "%d", not by printf.
  return Text(IDS_ABOUT_ENCODINGS).replace("%d", QString::number(codePages));
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("aboutDialog");
  setWindowTitle(Text(IDS_ABOUT_CAPTION));
  setWindowIcon(AppIcon());
  // Drops the title-bar help button hint.
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  m_icon = new CIconButton(this);
  m_icon->setObjectName("iconButton");
  m_icon->setIcon(AppIcon());
  m_icon->setAccessibleName(Text(IDS_ICON_NAME));
  // A fixed size keeps the layout from stretching or squeezing the icon.
  m_icon->setFixedSize(m_icon->sizeHint());

  auto* version = new QLabel(Text(IDS_ABOUT_VERSION).replace("%s", TRELLION_VERSION), this);
  version->setObjectName("versionLabel");
  QFont bold = version->font();
  bold.setBold(true);
  version->setFont(bold);
  auto* description = new QLabel(Text(IDS_ABOUT_DESCRIPTION), this);
  description->setObjectName("descriptionLabel");
  auto* encodings = new QLabel(EncodingsText(), this);
  encodings->setObjectName("encodingsLabel");

  m_webLink = new CHyperlinkEdit(this);
  m_webLink->setObjectName("webLink");
  m_webLink->SetLink(kWebSiteUrl, Text(IDS_LINK_WEB), true);
  m_webLink->SetHoverShadow(false);
  m_mailLink = new CHyperlinkEdit(this);
  m_mailLink->setObjectName("mailLink");
  m_mailLink->SetLink(kMailUrl, Text(IDS_LINK_MAIL), true);
  m_mailLink->SetHoverShadow(false);

  auto* top = new QGridLayout;
  // The icon spans all five text rows in column 0, aligned to the top. Column 1 takes the stretch.
  top->addWidget(m_icon, 0, 0, 5, 1, Qt::AlignTop);
  top->addWidget(version, 0, 1);
  top->addWidget(description, 1, 1);
  top->addWidget(encodings, 2, 1);
  top->addWidget(m_webLink, 3, 1, Qt::AlignLeft);
  top->addWidget(m_mailLink, 4, 1, Qt::AlignLeft);
  top->setColumnStretch(1, 1);
  top->setHorizontalSpacing(16);

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);

  QLabel* memory = valueLabel("memoryValue", this);
  QLabel* coprocessor = valueLabel("coprocessorValue", this);
  QLabel* disk = valueLabel("diskSpaceValue", this);
  QLabel* resources = valueLabel("resourcesValue", this);
  auto* system = new QFormLayout;
  system->addRow(MakeLabel(IDS_AVAILABLE_MEMORY, "memoryLabel", memory, this), memory);
  system->addRow(MakeLabel(IDS_MATH_COPROCESSOR, "coprocessorLabel", coprocessor, this), coprocessor);
  system->addRow(MakeLabel(IDS_DISK_SPACE, "diskSpaceLabel", disk, this), disk);
  system->addRow(MakeLabel(IDS_SYSTEM_RESOURCES, "resourcesLabel", resources, this), resources);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(Text(IDS_OK), QDialogButtonBox::AcceptRole);
  ok->setObjectName("okButton");
  ok->setAccessibleName(Text(IDS_OK));
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(line);
  layout->addLayout(system);
  layout->addWidget(buttons);
  // The dialog is held at its layout's size hint and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Free space is measured for the current working directory, not for any input or output path.
  memory->setText(MemoryText(AvailableMemory()));
  // The coprocessor and resources values are constant texts, not measurements.
  coprocessor->setText(Text(IDS_PRESENT));
  disk->setText(DiskSpaceText(FreeDiskSpace(QDir::currentPath())));
  resources->setText(Text(IDS_NOT_APPLICABLE));
  // OK is both the default button and the focus, so Enter or Space closes the box at once.
  ok->setFocus();
}

} // namespace trellion
