// kelvor-server as a program: it prints where it serves, serves, and stops on SIGTERM.
#include "tests/server/StandInFixture.h"

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace servertest {
namespace {

TEST(ProgramTest, ServesUntilTerminated) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char program[] = KELVOR_SERVER_PATH;
    char* argv[] = {program, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);

    // "api_url=…\nfailover_url=…\n"
    std::string printed;
    char buffer[256];
    while (std::count(printed.begin(), printed.end(), '\n') < 2) {
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        printed.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    size_t api = printed.find("api_url=");
    size_t failover = printed.find("\nfailover_url=");
    ASSERT_TRUE(api == 0 && failover != std::string::npos) << printed;
    std::string apiUrl = printed.substr(8, failover - 8);
    std::string failoverUrl = printed.substr(failover + 14, printed.find('\n', failover + 1) - failover - 14);

    HttpClient http;
    base::Value list = jsonOf(http.post(failoverUrl + "/mcsurl/get", signedBody(withCommon({}), kAppSecret)).body);
    EXPECT_EQ(list["mcs_url_list"][0]["mcs_url"].asString(), apiUrl);

    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
} // namespace servertest
