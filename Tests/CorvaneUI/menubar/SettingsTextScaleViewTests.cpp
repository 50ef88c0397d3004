// Settings' texts at a larger interface scale: the text of every kind of
// widget (push buttons, check boxes, radio buttons, plain labels and labels
// of a point size of their own) is drawn 1.5 times as large at scale 1.5,
// whether the scale comes from the font DPI or from the scale factor. Qt
// reads its scale once per process, so each scale is drawn by a program of
// its own that prints how wide each text came out.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace corvane::testing::settings_text_scale {
namespace {

constexpr const char* kProbe = "settings_text_widths";

// Qt's scale variables of this process's environment give way to `scale`'s.
std::vector<std::string> environmentWith(const std::string& scale) {
    const std::vector<std::string> replaced{"QT_FONT_DPI=", "QT_SCALE_FACTOR=", "QT_SCREEN_SCALE_FACTORS=", "QT_QPA_PLATFORM="};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable(*entry);
        bool isReplaced = false;
        for (const std::string& prefix : replaced) isReplaced = isReplaced || variable.starts_with(prefix);
        if (!isReplaced) environment.push_back(variable);
    }
    if (!scale.empty()) environment.push_back(scale);
    return environment;
}

// The widths of the texts, by widget kind, that the probe drew at `scale`.
std::map<std::string, int> textWidthsAt(const std::string& scale) {
    int output[2];
    if (::pipe(output) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const std::string program = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / kProbe).string();
    std::vector<std::string> environment = environmentWith(scale);
    std::vector<char*> variables;
    for (std::string& variable : environment) variables.push_back(variable.data());
    variables.push_back(nullptr);
    char* arguments[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments, variables.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    std::string printed;
    char buffer[256];
    for (ssize_t length = 0; spawned == 0 && (length = ::read(output[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, static_cast<std::size_t>(length));
    ::close(output[0]);
    if (spawned != 0) return {};
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    std::map<std::string, int> widths;
    std::istringstream lines(printed);
    std::string kind;
    int width = 0;
    while (lines >> kind >> width) widths[kind] = width;
    return widths;
}

TEST(SettingsTextAtLargerScale, EveryKindOfWidgetsTextGrowsWithTheInterfaceScale) {
    const std::map<std::string, int> atOne = textWidthsAt("QT_FONT_DPI=96");
    const std::vector<std::string> kinds{"push-button", "check-box", "radio-button", "label", "section-title"};
    for (const std::string& kind : kinds) ASSERT_GT(atOne.count(kind) ? atOne.at(kind) : 0, 0) << kind << " drew no text at scale 1";
    for (const std::string scale : {"QT_FONT_DPI=144", "QT_SCALE_FACTOR=1.5"}) {
        const std::map<std::string, int> scaled = textWidthsAt(scale);
        for (const std::string& kind : kinds) {
            const int width = scaled.count(kind) ? scaled.at(kind) : 0;
            EXPECT_GE(width, 1.4 * atOne.at(kind)) << kind << " under " << scale << ": " << width << " pixels wide against " << atOne.at(kind) << " at scale 1";
        }
    }
}

}  // namespace
}  // namespace corvane::testing::settings_text_scale
