/*
 * Default bodies for the optional Host calls: they do nothing, and pumpsEvents and cancelRequested
 * report false, so hot loops skip pump.
 */
#include "base/host.h"

namespace trellion {

Host::~Host() = default;
void Host::progressOpen(std::string_view, int*) {}
void Host::progressSetPosition(int) {}
void Host::progressClose() {}
void Host::runBegins(int) {}
void Host::fileBegins(std::string_view) {}
void Host::fileDone(const FileOutcome&) {}

void Host::setBusy(bool) {}
void Host::pump() {}
bool Host::pumpsEvents() const {
  return false;
}
bool Host::cancelRequested() const {
  return false;
}

} // namespace trellion
