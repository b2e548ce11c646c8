// A private CUPS server for a test: its own folder, a local socket and
// printers whose jobs land as files in the folder; CUPS_SERVER points at
// it while the object lives. Stopped and removed with the object. open()
// is false when cupsd or lpadmin is missing or the server did not start.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Runs a throwaway cupsd whose printers turn each job into a PDF file that a test can look for.
// The constructor builds a folder with the configuration, a backend script and a socket path,
// starts cupsd on it and waits for the socket to appear. AddPrinter then registers a queue whose
// device address leads the script to the out folder, where Jobs polls for the results. Check
// open() before anything else, since after a failed start there is neither a server nor a folder.
class PrintServer {
 public:
  PrintServer() {
    if (!Found("/usr/sbin/cupsd") || !Found("/usr/sbin/lpadmin")) return;
    char pattern[] = "/tmp/print-server-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir_ = pattern;
    // mkdtemp gives the folder mode 0700; other users, such as lp when cupsd runs as root, must be
    // able to reach what lies below.
    chmod(dir_.c_str(), 0755);
    namespace fs = std::filesystem;
    for (const char* sub : {"spool", "cache", "state", "tmp", "log", "ppd", "bin", "bin/backend", "bin/filter", "out"}) {
      fs::create_directories(dir_ + "/" + sub);
    }
    chmod((dir_ + "/out").c_str(), 0777);
    // ServerBin points at this folder, so the helper programs cupsd needs are linked in from the
    // system. The backend and filter folders are the test's own, which leaves outfile as the one
    // backend.
    for (const char* link : {"daemon", "notifier"}) {
      fs::create_symlink(std::string("/usr/lib/cups/") + link, dir_ + "/bin/" + link);
    }
    // The socket is the one place the server listens, and the policy asks for no login, so lpadmin
    // can add printers without a password.
    Write("cupsd.conf",
          "Listen " + socket() + "\nLogLevel warn\nWebInterface No\nBrowsing No\nMaxJobs 0\n"
          "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
          "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    // Only root can switch to another user, so the User and Group lines are left out otherwise.
    const bool root = geteuid() == 0;
    Write("cups-files.conf", "ServerRoot " + dir_ + "\nServerBin " + dir_ + "/bin\nRequestRoot " + dir_ +
                                 "/spool\nCacheDir " + dir_ + "/cache\nStateDir " + dir_ + "/state\nTempDir " + dir_ +
                                 "/tmp\nErrorLog " + dir_ + "/log/error_log\nAccessLog " + dir_ +
                                 "/log/access_log\nPageLog " + dir_ + "/log/page_log\n" +
                                 (root ? "User lp\nGroup lp\n" : "") + "Sandboxing Relaxed\n");
    // Writes each job's bytes to <uri path>-<job id>.pdf, whole or not at all.
    Write("bin/backend/outfile",
          "#!/bin/sh\n[ $# -eq 0 ] && { echo 'file outfile \"Unknown\" \"Output file\"'; exit 0; }\n"
          "out=${DEVICE_URI#outfile:}-$1.pdf\n"
          "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi\n"
          "chmod 644 \"$out.part\" && mv \"$out.part\" \"$out\"\n");
    chmod((dir_ + "/bin/backend/outfile").c_str(), 0700);
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const std::string conf = dir_ + "/cupsd.conf", files = dir_ + "/cups-files.conf";
      // With -f cupsd stays in the foreground, so pid_ remains the server's own process for
      // waitpid and Stop.
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr);
      _exit(127);
    }
    // Waits about three seconds at most, 300 rounds of 10 ms. A failed fork skips the loop and
    // goes straight to the clean-up.
    for (int i = 0; i < 300 && pid_ > 0; ++i) {
      struct stat st;
      if (stat(socket().c_str(), &st) == 0) {
        setenv("CUPS_SERVER", socket().c_str(), 1);
        open_ = true;
        return;
      }
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // The child has been reaped here, so Stop must not signal or wait for that number again.
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Stop();
  }
  ~PrintServer() { Stop(); }
  PrintServer(const PrintServer&) = delete;
  PrintServer& operator=(const PrintServer&) = delete;

  bool open() const { return open_; }
  std::string socket() const { return dir_ + "/cups.sock"; }
  const std::string& dir() const { return dir_; }

  // A printer of A4 and Letter paper with 5 mm unprintable borders (A4 the
  // default), two-sided when asked, whose jobs land as out/<name>-<id>.pdf.
  bool AddPrinter(const std::string& name, bool duplex, bool makeDefault) {
    // The "-" in cupsFilter2 means that no filter program runs, so the PDF reaches the backend as
    // it was sent. The borders are 5 mm = 5 / 25.4 * 72 = 14.17 points; for A4 the far edges are
    // 595 - 14.17, about 581, and 842 - 14.17, about 828.
    std::string ppd =
        "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
        "*LanguageEncoding: ISOLatin1\n*PCFileName: \"TESTPDF.PPD\"\n*Manufacturer: \"Test\"\n"
        "*Product: \"(Test PDF Printer)\"\n*ModelName: \"Test PDF Printer\"\n*ShortNickName: \"Test PDF Printer\"\n"
        "*NickName: \"Test PDF Printer\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: True\n"
        "*DefaultColorSpace: RGB\n*FileSystem: False\n*Throughput: \"1\"\n*TTRasterizer: Type42\n"
        "*cupsFilter2: \"application/pdf application/pdf 0 -\"\n"
        "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n*DefaultPageSize: A4\n"
        "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
        "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n*CloseUI: *PageSize\n"
        "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n*DefaultPageRegion: A4\n"
        "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
        "*PageRegion Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
        "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"14.17 14.17 581 828\"\n"
        "*ImageableArea Letter/US Letter: \"14.17 14.17 598 778\"\n*DefaultPaperDimension: A4\n"
        "*PaperDimension A4/A4: \"595 842\"\n*PaperDimension Letter/US Letter: \"612 792\"\n";
    if (duplex) {
      ppd +=
          "*OpenUI *Duplex/Two-Sided: PickOne\n*OrderDependency: 10 AnySetup *Duplex\n*DefaultDuplex: None\n"
          "*Duplex None/Off: \"<</Duplex false>>setpagedevice\"\n"
          "*Duplex DuplexNoTumble/Long Edge: \"<</Duplex true/Tumble false>>setpagedevice\"\n*CloseUI: *Duplex\n";
    }
    Write(name + ".ppd", ppd);
    const std::string uri = "outfile:" + dir_ + "/out/" + name;
    const std::string ppdPath = dir_ + "/" + name + ".ppd";
    // After -p, the -E option enables the printer and lets it accept jobs; placed before it, the
    // same option would ask for encryption.
    if (!Run({"/usr/sbin/lpadmin", "-h", socket(), "-p", name, "-E", "-v", uri, "-P", ppdPath})) return false;
    return !makeDefault || Run({"/usr/sbin/lpadmin", "-h", socket(), "-d", name});
  }
  // The jobs the printer's queue still holds (pending, held or printing),
  // as lpstat lists them; -1 when lpstat cannot be run.
  int ActiveJobs(const std::string& name) const {
    const std::string command = "/usr/bin/lpstat -h '" + socket() + "' -o '" + name + "' 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return -1;
    int lines = 0;
    for (int c; (c = std::fgetc(p)) != EOF;) lines += c == '\n';
    // A nonzero exit of lpstat gives -1 as well, so 0 means that it ran well and listed nothing.
    return pclose(p) == 0 ? lines : -1;
  }
  bool RemovePrinter(const std::string& name) { return Run({"/usr/sbin/lpadmin", "-h", socket(), "-x", name}); }

  // The files of the printer's finished jobs, in job order; waits up to
  // five seconds for count of them.
  std::vector<std::string> Jobs(const std::string& name, size_t count) const {
    std::vector<std::string> files;
    for (int i = 0; i < 500; ++i) {
      files.clear();
      // The server numbers jobs across all its printers, so one printer's ids can have gaps and
      // the search goes on past a missing file. If jobs 1 and 3 went to this printer and 2 to
      // another, files 1 and 3 are returned.
      for (int id = 1; id < 100; ++id) {
        const std::string f = dir_ + "/out/" + name + "-" + std::to_string(id) + ".pdf";
        std::error_code ec;
        if (std::filesystem::exists(f, ec)) files.push_back(f);
      }
      if (files.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // After the wait runs out this can hold fewer than count files, so the caller has to check the
    // size.
    return files;
  }

 private:
  static bool Found(const char* path) { return access(path, X_OK) == 0; }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }
  static bool Run(const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      // The member open() hides the system call of that name, hence the leading colons.
      const int devnull = ::open("/dev/null", O_WRONLY);
      if (devnull >= 0) dup2(devnull, 2);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    // A failed fork, a death by signal and a nonzero exit, including the 127 of a failed execv,
    // all give false.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  void Stop() {
    if (open_) unsetenv("CUPS_SERVER");
    open_ = false;
    // The server is stopped and reaped before its folder is removed, as it still writes there.
    // Each step resets its own field, so a second call, as from the destructor after a failed
    // start, does nothing.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (!dir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
      dir_.clear();
    }
  }
  std::string dir_;
  pid_t pid_ = -1;
  bool open_ = false;
};

}  // namespace testsupport
