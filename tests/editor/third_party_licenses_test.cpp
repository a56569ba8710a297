// THIRD_PARTY_LICENSES.md as the build writes it beside the program: one section per component
// of the build's list, holding the licence text that component ships, and the same components as
// the About box; and the script that writes it, which refuses to leave a component without text.
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/controls_help.h"
#include "support/test_support.h"

namespace kivo::test {
namespace {

struct ListedComponent {
    std::string name, licence;
    std::vector<std::string> files;
};

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        parts.push_back(part);
    }
    return parts;
}

std::vector<ListedComponent> readList(const std::string& path) {
    std::vector<ListedComponent> components;
    for (const std::string& line : split(readText(path), '\n')) {
        if (line.empty()) continue;
        std::vector<std::string> fields = split(line, '\t');
        if (fields.size() < 3) {
            ADD_FAILURE() << "short row: " << line;
            continue;
        }
        components.push_back({fields[0], fields[1], {fields.begin() + 2, fields.end()}});
    }
    return components;
}

struct Section {
    std::string licence, text;
    int fences = 0;
};

// Sections by "## " heading; a heading inside a fenced text is text.
std::map<std::string, Section> readSections(const std::string& markdown) {
    std::map<std::string, Section> sections;
    Section* current = nullptr;
    std::string fence;
    for (const std::string& line : split(markdown, '\n')) {
        if (!fence.empty()) {
            if (line == fence) {
                fence.clear();
            } else if (current != nullptr) {
                current->text += line + "\n";
            }
        } else if (line.rfind("## ", 0) == 0) {
            current = &sections[line.substr(3)];
        } else if (current != nullptr && line.rfind("License: ", 0) == 0) {
            current->licence = line.substr(9);
        } else if (current != nullptr && line.rfind("```", 0) == 0) {
            fence = line.substr(0, line.find_first_not_of('`'));
            ++current->fences;
        }
    }
    return sections;
}

std::string trimEnd(std::string text) {
    text.erase(text.find_last_not_of(" \t\r\n") + 1);
    return text;
}

// The text of the first of `files` that exists and holds any.
std::string firstLicenceText(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        if (fileExists(file)) {
            const std::string text = trimEnd(readText(file));
            if (!text.empty()) return text;
        }
    }
    return "";
}

struct ScriptRun {
    int exitCode = -1;
    std::string output;
};

ScriptRun runScript(const std::string& list, const std::string& output) {
    const std::string command = std::string("'") + KIVO_CMAKE_COMMAND + "' '-DLIST=" + list + "' '-DOUTPUT=" + output +
                                "' -DPRODUCT=Tester -P '" + KIVO_THIRD_PARTY_SCRIPT + "' 2>&1";
    ScriptRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(ThirdPartyLicenses, FileHoldsTheShippedTextOfEveryComponentTheBuildLists) {
    const std::vector<ListedComponent> listed = readList(KIVO_THIRD_PARTY_LIST);
    std::set<std::string> names;
    for (const ListedComponent& component : listed) names.insert(component.name);
    // What the program links or compiles in, what the import worker links and what web games carry.
    for (const char* name : {"SDL 3", "Dear ImGui", "Open Asset Import Library", "stb_image / stb_image_write",
                             "nlohmann/json", "GLM", "zlib", "minizip", "three.js (in exported web games)"}) {
        EXPECT_EQ(names.count(name), 1u) << name << " is not listed";
    }

    ASSERT_TRUE(fileExists(KIVO_THIRD_PARTY_LICENSES));
    const std::map<std::string, Section> sections = readSections(readText(KIVO_THIRD_PARTY_LICENSES));
    EXPECT_EQ(sections.size(), listed.size());
    for (const ListedComponent& component : listed) {
        SCOPED_TRACE(component.name);
        const auto section = sections.find(component.name);
        ASSERT_NE(section, sections.end());
        EXPECT_EQ(section->second.licence, component.licence);
        EXPECT_EQ(section->second.fences, 1);
        const std::string shipped = firstLicenceText(component.files);
        ASSERT_FALSE(shipped.empty());
        EXPECT_EQ(trimEnd(section->second.text), shipped);
    }
}

TEST(ThirdPartyLicenses, AboutBoxNamesTheListedComponentsInOrder) {
    const std::vector<ListedComponent> listed = readList(KIVO_THIRD_PARTY_LIST);
    const std::vector<ComponentLicence>& about = componentLicences();
    ASSERT_EQ(about.size(), listed.size());
    for (size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(about[i].component, listed[i].name);
        EXPECT_EQ(about[i].licence, listed[i].licence);
    }
}

TEST(ThirdPartyLicenses, ScriptTakesTheFirstFileWithTextAndFencesItSafely) {
    TempDir dir;
    writeText(dir.file("empty.txt"), "\n\n");
    // A text with its own fence and a heading, which must stay inside the section.
    const std::string text = "Copyright (c) Someone\n\n## Not a heading\n```\ncode\n```\nEnd.";
    writeText(dir.file("LICENSE"), text + "\n\n");
    writeText(dir.file("COPYING"), "MIT text");
    writeText(dir.file("list.txt"), "Fenced\tMIT License\t" + dir.file("missing") + "\t" + dir.file("empty.txt") +
                                        "\t" + dir.file("LICENSE") + "\t" + dir.file("COPYING") +
                                        "\nPlain\tzlib License\t" + dir.file("COPYING") + "\n");
    const ScriptRun run = runScript(dir.file("list.txt"), dir.file("out.md"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string markdown = readText(dir.file("out.md"));
    EXPECT_EQ(markdown.rfind("# Third-party licenses\n\nTester is built with", 0), 0u) << markdown;
    const std::map<std::string, Section> sections = readSections(markdown);
    ASSERT_EQ(sections.size(), 2u) << markdown;
    EXPECT_EQ(sections.at("Fenced").licence, "MIT License");
    EXPECT_EQ(sections.at("Fenced").text, text + "\n");
    EXPECT_EQ(sections.at("Plain").licence, "zlib License");
    EXPECT_EQ(sections.at("Plain").text, "MIT text\n");
    EXPECT_FALSE(fileExists(dir.file("out.md.tmp")));
}

TEST(ThirdPartyLicenses, ScriptFailsNamingEachComponentWithoutTextAndLeavesNoFile) {
    TempDir dir;
    writeText(dir.file("LICENSE"), "MIT text");
    writeText(dir.file("out.md"), "an older file");
    writeText(dir.file("list.txt"), "Present\tMIT License\t" + dir.file("LICENSE") + "\nGone\tzlib License\t" +
                                        dir.file("gone/LICENSE") + "\t" + dir.file("gone/copyright") +
                                        "\nAlso gone\tMIT License\t" + dir.file("nothing") + "\n");
    const ScriptRun run = runScript(dir.file("list.txt"), dir.file("out.md"));
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find("Gone: looked for " + dir.file("gone/LICENSE") + ", " + dir.file("gone/copyright")),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Also gone: looked for " + dir.file("nothing")), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Present:"), std::string::npos) << run.output;
    EXPECT_FALSE(fileExists(dir.file("out.md"))) << "a stale file would pass for a complete one";
}

}  // namespace
}  // namespace kivo::test
