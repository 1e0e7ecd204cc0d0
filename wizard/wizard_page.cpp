/*
 * Default page behaviour: activating fills the controls from the draft, and leaving stores and
 * validates them. Finish does the same as leaving.
 */
#include "wizard/wizard_page.h"

namespace trellion {

CWizardPage::CWizardPage(const QString& caption, QWidget* parent) : QWidget(parent), m_caption(caption) {}

void CWizardPage::Attach(JobDraft& job, WizardFrame& frame) {
  m_job = &job;
  m_frame = &frame;
}

void CWizardPage::OnSetActive() {
  DoDataExchange(false);
}

bool CWizardPage::OnKillActive() {
  return DoDataExchange(true);
}

bool CWizardPage::OnWizardFinish() {
  return OnKillActive();
}

} // namespace trellion
