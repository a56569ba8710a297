// THIRD_PARTY_LICENSES.md as the build writes it beside the program: one section per component
// of the build's list, holding the licence text that component ships (or the notice comment of
// its source), and the same components as the About box; and the script that writes it, which
// refuses to leave a component without text.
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

// Where a listed component's text comes from: a whole file, or the notice comment inside a source
// file, written <file>|<first>|<end> in the list.
struct Source {
    std::string path, first, end;
    bool notice() const { return !first.empty(); }
};

struct ListedComponent {
    std::string name, licence;
    std::vector<Source> sources;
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
        ListedComponent component{fields[0], fields[1], {}};
        for (size_t i = 2; i < fields.size(); ++i) {
            const std::vector<std::string> parts = split(fields[i], '|');
            component.sources.push_back(parts.size() == 3 ? Source{parts[0], parts[1], parts[2]} : Source{fields[i]});
        }
        components.push_back(component);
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

// The first of `sources` whose file exists and holds any text.
const Source* firstSource(const std::vector<Source>& sources) {
    for (const Source& source : sources) {
        if (fileExists(source.path) && !trimEnd(readText(source.path)).empty()) return &source;
    }
    return nullptr;
}

// Whether `section` is the notice of `source`: whole lines of its file, from the one holding
// `first` to the one before the next line holding `end`.
bool isNoticeOf(const std::string& section, const Source& source) {
    const std::string file = readText(source.path);
    const size_t at = file.find(section);
    if (section.empty() || at == std::string::npos || (at > 0 && file[at - 1] != '\n')) return false;
    const std::vector<std::string> lines = split(section, '\n');
    if (lines.front().find(source.first) == std::string::npos) return false;
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].find(source.end) != std::string::npos) return false;
    }
    // The text is trimmed at its end, so blank lines may lie between it and the closing line.
    for (const std::string& line : split(file.substr(at + section.size()), '\n')) {
        if (line.find_first_not_of(" \t\r") != std::string::npos) return line.find(source.end) != std::string::npos;
    }
    return false;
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

// What the program links or compiles in, what the import worker links and what web games carry,
// each with words of the notice its section must hold.
struct CarriedComponent {
    const char* name;
    std::vector<const char*> phrases;
};
const std::vector<CarriedComponent> carriedComponents = {
    {"SDL 3", {"Copyright (C) 1997-2025 Sam Lantinga"}},
    {"yuv2rgb (in SDL 3)", {"Copyright (c) 2016, Adrien Descamps"}},
    {"stb_image (in SDL 3)", {"Copyright (c) 2017 Sean Barrett", "ALTERNATIVE B - Public Domain"}},
    {"XSETTINGS client (in SDL 3)", {"Copyright © 2001, 2007 Red Hat, Inc."}},
    {"EDID parser (in SDL 3)", {"Copyright 2007 Red Hat, Inc."}},
    {"X11 keysym table (in SDL 3)", {"Copyright (C) 2003-2006,2008 Jamey Sharp, Josh Triplett"}},
    {"XDG user directories lookup (in SDL 3)", {"Copyright (c) 2007 Red Hat, Inc."}},
    {"SDL_gfx surface rotation (in SDL 3)", {"Copyright (C) 2001-2011  Andreas Schiffler"}},
    // Valve's notice, over the controller type code and the table of controllers it includes.
    {"Controller type table (in SDL 3)", {"Copyright (C) Valve Corporation"}},
    {"Dear ImGui", {"Omar Cornut"}},
    {"ProggyClean font (in Dear ImGui)", {"ProggyClean.ttf", "Copyright (c) 2004, 2005 Tristan Grimmer"}},
    {"stb_truetype / stb_rect_pack / stb_textedit (in Dear ImGui)",
     {"Copyright (c) 2017 Sean Barrett", "ALTERNATIVE B - Public Domain"}},
    {"stb_image / stb_image_write", {"Sean Barrett"}},
    {"nlohmann/json", {"Niels Lohmann"}},
    {"GLM", {"G-Truc Creation"}},
    // With the code assimp bundles: clipper, poly2tri, earcut, OpenDDL and Open3DGC.
    {"Open Asset Import Library",
     {"ASSIMP Development Team", "Angus Johnson", "Poly2Tri", "Mapbox", "Kim Kulling", "Khaled Mammou", "Amir Said"}},
    {"RapidJSON (in Open Asset Import Library)", {"Milo Yip"}},
    {"UTF8-CPP (in Open Asset Import Library)", {"Nemanja Trifunovic"}},
    {"zlib", {"Jean-loup Gailly"}},
    {"minizip", {"Gilles Vollant"}},
    {"three.js (in exported web games)", {"three.js authors"}},
};

TEST(ThirdPartyLicenses, FileHoldsTheShippedTextOfEveryComponentTheBuildLists) {
    const std::vector<ListedComponent> listed = readList(KIVO_THIRD_PARTY_LIST);
    std::set<std::string> names;
    for (const ListedComponent& component : listed) names.insert(component.name);
    for (const CarriedComponent& component : carriedComponents) {
        EXPECT_EQ(names.count(component.name), 1u) << component.name << " is not listed";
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
        const Source* source = firstSource(component.sources);
        ASSERT_NE(source, nullptr);
        if (source->notice()) {
            EXPECT_TRUE(isNoticeOf(section->second.text, *source)) << section->second.text;
        } else {
            EXPECT_EQ(trimEnd(section->second.text), trimEnd(readText(source->path)));
        }
    }
    for (const CarriedComponent& component : carriedComponents) {
        const auto section = sections.find(component.name);
        if (section == sections.end()) continue;
        for (const char* phrase : component.phrases) {
            EXPECT_NE(section->second.text.find(phrase), std::string::npos) << component.name << ": " << phrase;
        }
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
    // A notice in a source comment, after an end marker that must not end it early; its own
    // end marker closes the comment, and blank lines before it are not part of the notice.
    const std::string notice = "// font.ttf\n// Copyright (c) Font Maker; MIT license [see License.txt]\n//";
    writeText(dir.file("draw.cpp"), "//----\nint a;\n//----\n" + notice + "\n\n//----\n// font.ttf again\n");
    writeText(dir.file("list.txt"), "Fenced\tMIT License\t" + dir.file("missing") + "\t" + dir.file("empty.txt") +
                                        "\t" + dir.file("LICENSE") + "\t" + dir.file("COPYING") +
                                        "\nPlain\tzlib License\t" + dir.file("COPYING") + "\nFont\tMIT License\t" +
                                        dir.file("draw.cpp") + "|// font.ttf|//----\n");
    const ScriptRun run = runScript(dir.file("list.txt"), dir.file("out.md"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string markdown = readText(dir.file("out.md"));
    EXPECT_EQ(markdown.rfind("# Third-party licenses\n\nTester is built with", 0), 0u) << markdown;
    const std::map<std::string, Section> sections = readSections(markdown);
    ASSERT_EQ(sections.size(), 3u) << markdown;
    EXPECT_EQ(sections.at("Fenced").licence, "MIT License");
    EXPECT_EQ(sections.at("Fenced").text, text + "\n");
    EXPECT_EQ(sections.at("Plain").licence, "zlib License");
    EXPECT_EQ(sections.at("Plain").text, "MIT text\n");
    EXPECT_EQ(sections.at("Font").text, notice + "\n");
    EXPECT_FALSE(fileExists(dir.file("out.md.tmp")));
}

TEST(ThirdPartyLicenses, ScriptFailsNamingEachComponentWithoutTextAndLeavesNoFile) {
    TempDir dir;
    writeText(dir.file("LICENSE"), "MIT text");
    writeText(dir.file("out.md"), "an older file");
    // A source file whose notice comment has moved or lost its end.
    writeText(dir.file("draw.cpp"), "// font.ttf\n// Copyright (c) Font Maker\n");
    writeText(dir.file("list.txt"), "Present\tMIT License\t" + dir.file("LICENSE") + "\nGone\tzlib License\t" +
                                        dir.file("gone/LICENSE") + "\t" + dir.file("gone/copyright") +
                                        "\nAlso gone\tMIT License\t" + dir.file("nothing") +
                                        "\nFont\tMIT License\t" + dir.file("draw.cpp") + "|// font.ttf|//----" +
                                        "\nOther font\tMIT License\t" + dir.file("draw.cpp") +
                                        "|// other.ttf|//----\n");
    const ScriptRun run = runScript(dir.file("list.txt"), dir.file("out.md"));
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find("Gone: looked for " + dir.file("gone/LICENSE") + ", " + dir.file("gone/copyright")),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Also gone: looked for " + dir.file("nothing")), std::string::npos) << run.output;
    const std::string font = "Font: looked for the lines from \"// font.ttf\" to \"//----\" in " + dir.file("draw.cpp");
    EXPECT_NE(run.output.find(font), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Other font: looked for the lines from \"// other.ttf\""), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Present:"), std::string::npos) << run.output;
    EXPECT_FALSE(fileExists(dir.file("out.md"))) << "a stale file would pass for a complete one";
}

}  // namespace
}  // namespace kivo::test
