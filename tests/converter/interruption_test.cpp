// Interrupted runs and the output's temporary name: a run stopped by an end
// signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE) leaves no file under the output's name (nor a
// temporary) and ends with 128 + the signal; a finished output keeps what its name stood for.
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/converter/gridconv_run.h"

namespace {

// Names in the work folder that begin with prefix.
std::vector<std::string> NamesStartingWith(const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(TEST_WORK_DIR)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

// Runs gridconv with the arguments on a pipe as its input, feeds it the header
// and the first rows of a 400 x 400 PMB file, and once it waits for more (its
// temporary exists when it converts) sends the signals; returns its exit status.
int InterruptedRun(const std::string& arguments, const std::string& out,
                   const std::vector<int>& signals) {
    const std::string fifo = LocalName("in.fifo");
    std::filesystem::remove(LocalPath(fifo));
    EXPECT_EQ(mkfifo(LocalPath(fifo).c_str(), 0600), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string command = "exec '" + std::string(GRIDCONV_BIN) + "' " + fifo + " " +
                                    arguments + " >/dev/null 2>&1";
        if (chdir(TEST_WORK_DIR) == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    // The open returns once gridconv has opened its input, with its handlers set.
    const int fd = open(LocalPath(fifo).c_str(), O_WRONLY);
    PmbLayout layout;
    layout.width = 400;
    layout.height = 400;
    layout.words.assign(400 * 30, 1234);
    const std::string bytes = PmbBytes(layout);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    for (int wait = 0; wait < 500 && !out.empty() && NamesStartingWith(out + ".").empty(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const int signal : signals) {
        kill(pid, signal);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(fd);
    std::filesystem::remove(LocalPath(fifo));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Interruption, SignalEndsTheRunWithoutPartialFiles) {
    struct Case {
        std::string switches; // "-": the summary
        std::vector<int> signals;
        std::vector<int> statuses; // either ends it when two come
    } cases[] = {
        {"", {SIGINT}, {130}},      {"/T", {SIGTERM}, {143}},
        {"/Z480", {SIGINT}, {130}}, {"/T", {SIGINT, SIGTERM}, {130, 143}},
        {"-", {SIGTERM}, {143}},    {"", {SIGHUP}, {129}},
        {"/T", {SIGQUIT}, {131}},   {"", {SIGPIPE}, {141}},
    };
    for (const Case& c : cases) {
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(c.switches + (earlier ? " over an earlier file" : ""));
            const bool summary = c.switches == "-";
            const std::string out = LocalName("out.sem");
            std::filesystem::remove(LocalPath(out));
            if (earlier) {
                WriteFile(LocalPath(out), "earlier\r\n");
            }
            const int status = InterruptedRun(summary ? "" : out + " " + c.switches,
                                              summary ? "" : out, c.signals);
            EXPECT_NE(std::find(c.statuses.begin(), c.statuses.end(), status), c.statuses.end())
                << "status " << status;
            EXPECT_EQ(NamesStartingWith(out + "."), std::vector<std::string>{});
            if (earlier) {
                EXPECT_EQ(ReadFile(LocalPath(out)), "earlier\r\n");
            } else {
                EXPECT_FALSE(std::filesystem::exists(LocalPath(out)));
            }
        }
    }
}

TEST(Interruption, FinishedOutputKeepsWhatItsNameStoodFor) {
    const std::string in = MakePmb("in.pmb", 30, 20, [](int, int) { return int16_t{7}; });
    const std::string expected = [&] {
        const std::string plain = LocalName("plain.sem");
        EXPECT_EQ(Gridconv(in + " " + plain).status, 0);
        return ReadFile(LocalPath(plain));
    }();
    const std::string target = LocalName("target.sem");
    const std::string out = LocalName("out.sem");
    const std::string other = LocalName("other.sem");
    struct Case {
        std::string what;
        std::function<void()> prepare;
        std::function<void()> check;
    } cases[] = {
        {"an earlier file keeps its permissions",
         [&] {
             WriteFile(LocalPath(out), "earlier");
             chmod(LocalPath(out).c_str(), 0640);
         },
         [&] {
             struct stat info;
             ASSERT_EQ(lstat(LocalPath(out).c_str(), &info), 0);
             EXPECT_EQ(info.st_mode & 07777, 0640u);
         }},
        {"a symbolic link stays one and its target gets the output",
         [&] {
             WriteFile(LocalPath(target), "earlier");
             std::filesystem::create_symlink(target, LocalPath(out));
         },
         [&] {
             EXPECT_TRUE(std::filesystem::is_symlink(LocalPath(out)));
             EXPECT_EQ(ReadFile(LocalPath(target)), expected);
         }},
        {"a file of two names is written in place, under both",
         [&] {
             WriteFile(LocalPath(out), "earlier");
             std::filesystem::create_hard_link(LocalPath(out), LocalPath(other));
         },
         [&] { EXPECT_EQ(ReadFile(LocalPath(other)), expected); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : {out, target, other}) {
            std::filesystem::remove(LocalPath(name));
        }
        c.prepare();
        EXPECT_EQ(Gridconv(in + " " + out).status, 0);
        EXPECT_EQ(ReadFile(LocalPath(out)), expected);
        EXPECT_EQ(NamesStartingWith(out + "."), std::vector<std::string>{});
        c.check();
    }
}

} // namespace
