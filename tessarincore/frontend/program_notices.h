// The notices and questions the scene and image readers ask of a program:
// the unsupported-format notice, the missing Maya bridge with the choice of
// the bridge program, 3ds Max not running and the missing Ghostscript, in
// the notification box, with its remembered answers. The programs install
// them at start-up; while a batch runs, and on a silent thread, nothing is
// shown and no question is asked.
#pragma once

// Installs the readers' notice hooks and the bridge services (false takes
// them back).
void InstallProgramNotices(bool install);
// A batch runs: the notices keep quiet until it ends.
void SetProgramNoticesSilent(bool silent);
bool AreProgramNoticesSilent();

// Keeps the notices quiet for its lifetime (scopes nest).
class CQuietProgramNotices {
 public:
  CQuietProgramNotices();
  ~CQuietProgramNotices();
  CQuietProgramNotices(const CQuietProgramNotices&) = delete;
  CQuietProgramNotices& operator=(const CQuietProgramNotices&) = delete;

 private:
  bool m_previous;
};
