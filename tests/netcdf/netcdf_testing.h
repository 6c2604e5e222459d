// What the netCDF tests share: real files read in place, every cast of a
// file with its notes, small files written through the C library for a
// case, and a child process held to a memory and time limit, so that a
// reader that runs away fails its test instead of exhausting the machine.
#pragma once

#include <gtest/gtest.h>
#include <netcdf.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cast/cast.h"
#include "formats/netcdf/netcdf_reader.h"

namespace xbt::netcdf::testing {

namespace fs = std::filesystem;

// A real file of the shared folder, read in place; empty when it is not
// there (the test skips).
inline std::string SharedFile(const std::string& relative) {
  const fs::path path = fs::path(XBT_SHARED_DATA_DIR) / relative;
  return fs::exists(path) ? path.string() : std::string();
}

// Every cast of a file, with the notes the reader gave and its outcome.
struct FileRead {
  ReadOutcome outcome;
  std::vector<Cast> casts;
  std::vector<std::string> notes;

  bool Noted(const std::string& part) const {
    for (const std::string& note : notes)
      if (note.find(part) != std::string::npos) return true;
    return false;
  }
  std::string AllNotes() const {
    std::string text;
    for (const std::string& note : notes) text += note + "\n";
    return text;
  }
};

inline FileRead ReadAll(const std::string& path) {
  FileRead read;
  read.outcome = ReadNetcdfCasts(
      path,
      [&](Cast& cast) {
        read.casts.push_back(std::move(cast));
        return true;
      },
      [&](const std::string& note) { read.notes.push_back(note); });
  return read;
}

// A scratch folder removed with what is in it.
class Scratch {
 public:
  Scratch() {
    static int counter = 0;
    path_ = fs::temp_directory_path() /
            ("xbt_netcdf_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string Path(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// A netCDF file written for one case through the C library, each call's
// status checked. Variables are defined over dimensions named in `Dim`.
class Fixture {
 public:
  Fixture(const std::string& path, int mode) {
    EXPECT_EQ(nc_create(path.c_str(), mode | NC_CLOBBER, &id), NC_NOERR) << path;
  }
  ~Fixture() {
    if (id >= 0) Close();
  }
  int Dim(const std::string& name, std::size_t length) {
    int dim = -1;
    EXPECT_EQ(nc_def_dim(id, name.c_str(), length, &dim), NC_NOERR) << name;
    dims_[name] = dim;
    return dim;
  }
  int Var(const std::string& name, nc_type type, const std::vector<std::string>& dimensions) {
    std::vector<int> ids;
    for (const std::string& d : dimensions) ids.push_back(dims_.at(d));
    int var = -1;
    EXPECT_EQ(nc_def_var(id, name.c_str(), type, static_cast<int>(ids.size()), ids.data(), &var),
              NC_NOERR)
        << name;
    return var;
  }
  void Text(int var, const std::string& name, const std::string& value) {
    EXPECT_EQ(nc_put_att_text(id, var, name.c_str(), value.size(), value.data()), NC_NOERR) << name;
  }
  void Number(int var, const std::string& name, nc_type type, double value) {
    EXPECT_EQ(nc_put_att_double(id, var, name.c_str(), type, 1, &value), NC_NOERR) << name;
  }
  void EndDefine() { EXPECT_EQ(nc_enddef(id), NC_NOERR); }
  void Put(int var, const std::vector<std::size_t>& start, const std::vector<std::size_t>& count,
           const std::vector<double>& values) {
    EXPECT_EQ(nc_put_vara_double(id, var, start.data(), count.data(), values.data()), NC_NOERR);
  }
  void PutText(int var, const std::vector<std::size_t>& start,
               const std::vector<std::size_t>& count, const std::string& text) {
    EXPECT_EQ(nc_put_vara_text(id, var, start.data(), count.data(), text.data()), NC_NOERR);
  }
  void Close() {
    EXPECT_EQ(nc_close(id), NC_NOERR);
    id = -1;
  }

  int id = -1;

 private:
  std::map<std::string, int> dims_;
};

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// What a child process held to limits came to.
struct ChildRun {
  bool exited = false;  // ended by itself (not killed by a signal)
  int status = -1;
  int signal = 0;
  std::string out;    // what the body returned
  long peakKb = 0;    // the most memory it held
};

// Runs `body` in a child process held to `megabytes` of address space (not
// under AddressSanitizer, whose shadow memory needs more; its peak memory
// tells then) and `seconds` of time.
inline ChildRun RunLimited(const std::function<std::string()>& body, std::size_t megabytes,
                           unsigned seconds) {
  int fds[2];
  ChildRun run;
  if (pipe(fds) != 0) return run;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (!kSanitized) {
      const rlimit memory{megabytes << 20, megabytes << 20};
      setrlimit(RLIMIT_AS, &memory);
    }
    const rlimit cpu{seconds, seconds};
    setrlimit(RLIMIT_CPU, &cpu);
    alarm(2 * seconds);
    const std::string out = body();
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) run.out.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.exited = WIFEXITED(status);
  run.status = run.exited ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  run.peakKb = usage.ru_maxrss;
  return run;
}

// The outcome of reading `path` in a limited child: "ok N" with the count
// of casts, or "refused: reason", then the notes a line each.
inline ChildRun ReadLimited(const std::string& path, std::size_t megabytes = 512,
                            unsigned seconds = 20) {
  return RunLimited(
      [&] {
        std::string notes;
        std::size_t levels = 0;
        const ReadOutcome outcome = ReadNetcdfCasts(
            path,
            [&](Cast& cast) {
              levels += cast.levels.size();
              return true;
            },
            [&](const std::string& note) { notes += note + "\n"; });
        return (outcome.ok ? "ok " + std::to_string(outcome.casts) + " casts " +
                                 std::to_string(levels) + " levels"
                           : "refused: " + outcome.reason) +
               "\n" + notes;
      },
      megabytes, seconds);
}

}  // namespace xbt::netcdf::testing
