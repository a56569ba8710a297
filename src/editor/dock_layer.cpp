/*
 * Lays out the editor's fixed dock of six panels and keeps that layout across sessions in Dear
 * ImGui's settings file. A DockLayout holds one ratio per split, the UV editing mode and the front
 * tab; computeDockGeometry turns it and the shown panels into one rectangle per panel, the
 * splitter bars and an optional tab strip. dockBeginFrame must run each frame before the panel
 * windows: it rebuilds the geometry from the main viewport's work area, then draws the splitters,
 * which drag the ratios, and the tab strip.
 */
#include "editor/dock_layer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <imgui_internal.h>

namespace kivo {

namespace {

// The section is written as [KivoDock][Layout]; sections of this type under any other name are
// ignored when read.
constexpr const char* kSettingsTypeName = "KivoDock";
constexpr const char* kSettingsEntryName = "Layout";
// Raise when the meaning of the section changes; other versions give the default layout.
constexpr int kLayoutVersion = 1;
// Every ratio stays within these bounds, both when dragged and when read back from the settings.
constexpr float kMinRatio = 0.02f;
constexpr float kMaxRatio = 0.98f;
// The panels that can share the right column's top node as tabs, in tab-bar order.
constexpr DockPanel kSharedTabs[] = {DockPanel::Outliner, DockPanel::UvEditor};

// Indexed by DockPanel's value; the same strings label the tabs and are written and matched as the
// saved FrontTab value.
const char* const kPanelNames[kDockPanelCount] = {"Tools", "Viewport", "Outliner", "UV Editor", "Properties",
                                                  "Explorer"};

bool isShown(const bool shown[kDockPanelCount], DockPanel panel) { return shown[static_cast<int>(panel)]; }

// The ratio names the first side (left or top) for these splits, the second side for the others.
bool ratioNamesFirstSide(DockSplit split) { return split == DockSplit::Left || split == DockSplit::RightTop; }
// Vertical bars split along x.
bool isVerticalSplit(DockSplit split) { return split != DockSplit::Bottom && split != DockSplit::RightTop; }

struct SplitResult {
    DockRect first, second;
};

// Cuts `parent` at the split's ratio, leaving a bar of `gap` between the sides, and records
// the splitter.
SplitResult splitNode(DockGeometry& geometry, const DockLayout& layout, DockSplit split, DockRect parent, float gap) {
    // Each split is cut at most once per geometry computation, so the splitter array gets at most
    // one entry per split.
    const bool vertical = isVerticalSplit(split);
    const float start = vertical ? parent.x : parent.y;
    const float extent = vertical ? parent.w : parent.h;
    const float ratio = layout.ratios[static_cast<int>(split)];
    // The ratio is the Tools width for Left and the top node's height for RightTop, but the right
    // column's width for Right, the Explorer's height for Bottom and the UV editor's width for
    // UvEditing.
    const float firstLength = ratioNamesFirstSide(split) ? ratio * extent : extent - ratio * extent;
    // The boundary is rounded to a whole pixel and the bar centred on it: parent x 0, width 1000,
    // Left ratio 0.2 and gap 2 give a bar from 199 to 201, Tools width 199 and the rest starting
    // at 201 with width 799.
    const float boundary = std::round(start + firstLength);
    const float barStart = boundary - std::floor(gap * 0.5f);
    const float barEnd = barStart + gap;

    SplitResult result{parent, parent};
    // The splitter keeps its parent rectangle so a drag can turn a mouse position back into a
    // ratio.
    DockSplitter& splitter = geometry.splitters[geometry.splitterCount++];
    splitter.split = split;
    splitter.vertical = vertical;
    splitter.parent = parent;
    splitter.bar = parent;
    if (vertical) {
        result.first.w = barStart - parent.x;
        result.second.x = barEnd;
        result.second.w = parent.x + parent.w - barEnd;
        splitter.bar.x = barStart;
        splitter.bar.w = gap;
    } else {
        result.first.h = barStart - parent.y;
        result.second.y = barEnd;
        result.second.h = parent.y + parent.h - barEnd;
        splitter.bar.y = barStart;
        splitter.bar.h = gap;
    }
    return result;
}

bool parseFloat(std::string_view text, float* out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, *out);
    // The whole text must be a number: trailing characters, an empty text, infinity and NaN all
    // fail.
    return ec == std::errc() && ptr == end && std::isfinite(*out);
}

// Dear ImGui calls this for each [KivoDock] section; only the Layout entry is accepted, and
// returning the layer makes it the entry that receives the section's lines. Earlier text is
// dropped, so a repeated section leaves only the last one.
void* settingsReadOpen(ImGuiContext*, ImGuiSettingsHandler* handler, const char* name) {
    if (std::strcmp(name, kSettingsEntryName) != 0) {
        return nullptr;
    }
    auto* layer = static_cast<DockLayer*>(handler->UserData);
    layer->iniText.clear();
    return layer;
}

void settingsReadLine(ImGuiContext*, ImGuiSettingsHandler*, void* entry, const char* line) {
    auto* layer = static_cast<DockLayer*>(entry);
    // Lines are only gathered here; parsing waits until the whole file has been read.
    layer->iniText += line;
    layer->iniText += '\n';
}

void settingsApplyAll(ImGuiContext*, ImGuiSettingsHandler* handler) {
    auto* layer = static_cast<DockLayer*>(handler->UserData);
    DockLayout layout;
    // A missing or rejected section keeps the current layout; an accepted one also queues its
    // front tab so the tab bar selects it.
    if (!layer->iniText.empty() && dockLayoutFromText(layer->iniText, &layout)) {
        layer->layout = layout;
        layer->hasLayout = true;
        layer->pendingTab = static_cast<int>(layout.frontTab);
    }
    layer->iniText.clear();
}

void settingsWriteAll(ImGuiContext*, ImGuiSettingsHandler* handler, ImGuiTextBuffer* out) {
    const auto* layer = static_cast<const DockLayer*>(handler->UserData);
    // With no layout yet nothing is written, so the file holds no section until one is built or
    // read.
    if (!layer->hasLayout) {
        return;
    }
    const std::string text = dockLayoutToText(layer->layout);
    out->appendf("[%s][%s]\n", kSettingsTypeName, kSettingsEntryName);
    out->append(text.c_str(), text.c_str() + text.size());
    out->append("\n");
}

ImRect toImRect(const DockRect& rect) { return ImRect(rect.x, rect.y, rect.x + rect.w, rect.y + rect.h); }

void drawSplitter(DockLayer& layer, const DockSplitter& splitter, float grab, float minNodeSize) {
    // The hit area reaches grab pixels past each side of the bar, so a thin bar is still easy to
    // catch.
    DockRect hit = splitter.bar;
    if (splitter.vertical) {
        hit.x -= grab;
        hit.w += 2 * grab;
    } else {
        hit.y -= grab;
        hit.h += 2 * grab;
    }
    char name[32];
    // The window name carries the split's value, so each splitter keeps its own ImGui ID and drag
    // state across frames.
    std::snprintf(name, sizeof(name), "##DockSplitter%d", static_cast<int>(splitter.split));
    ImGui::SetNextWindowPos(ImVec2(hit.x, hit.y));
    ImGui::SetNextWindowSize(ImVec2(hit.w, hit.h));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoNav |
                                   ImGuiWindowFlags_NoFocusOnAppearing;
    ImGui::Begin(name, nullptr, flags);
    ImGui::InvisibleButton("##bar", ImVec2(hit.w, hit.h));
    const bool hovered = ImGui::IsItemHovered();
    const bool active = ImGui::IsItemActive();
    const float mouse = splitter.vertical ? ImGui::GetIO().MousePos.x : ImGui::GetIO().MousePos.y;
    const float barCentre = splitter.vertical ? splitter.bar.x + splitter.bar.w * 0.5f
                                              : splitter.bar.y + splitter.bar.h * 0.5f;
    if (ImGui::IsItemActivated()) {
        // Keeping the offset between the press and the bar's centre stops the bar jumping to the
        // cursor when the drag starts.
        layer.dragOffset = mouse - barCentre;
    }
    if (active) {
        float& ratio = layer.layout.ratios[static_cast<int>(splitter.split)];
        // The new ratio shows in the next frame's geometry; the settings are marked dirty only
        // when the value changes, not on every frame the bar is held.
        const float dragged = dockRatioForDrag(splitter, mouse - layer.dragOffset, minNodeSize);
        if (dragged != ratio) {
            ratio = dragged;
            ImGui::MarkIniSettingsDirty();
        }
    }
    if (hovered || active) {
        ImGui::SetMouseCursor(splitter.vertical ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeNS);
        const ImRect bar = toImRect(splitter.bar);
        ImGui::GetWindowDrawList()->AddRectFilled(
            bar.Min, bar.Max, ImGui::GetColorU32(active ? ImGuiCol_SeparatorActive : ImGuiCol_SeparatorHovered));
    }
    ImGui::End();
    ImGui::PopStyleVar(4);
}

void drawTabStrip(DockLayer& layer, bool* shown[kDockPanelCount]) {
    const DockRect& strip = layer.geometry.tabStrip;
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SetNextWindowPos(ImVec2(strip.x, strip.y));
    ImGui::SetNextWindowSize(ImVec2(strip.w, strip.h));
    // A vertical padding of the strip height minus one frame height puts the tab bar at the
    // strip's bottom edge.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(style.FramePadding.x, strip.h - ImGui::GetFrameHeight()));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, style.Colors[ImGuiCol_TitleBg]);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav |
                                   ImGuiWindowFlags_NoScrollWithMouse;
    ImGui::Begin("##DockTabs", nullptr, flags);
    int selected = -1;
    if (ImGui::BeginTabBar("##SharedNode", ImGuiTabBarFlags_None)) {
        for (DockPanel panel : kSharedTabs) {
            const int index = static_cast<int>(panel);
            // A hidden panel gets no tab; closing a tab hides its panel through the same flag.
            if (!*shown[index]) {
                continue;
            }
            bool open = true;
            const ImGuiTabItemFlags tabFlags = layer.pendingTab == index ? ImGuiTabItemFlags_SetSelected : 0;
            // BeginTabItem returns true for the tab in front, so selected ends as the panel the
            // bar shows this frame.
            if (ImGui::BeginTabItem(kPanelNames[index], &open, tabFlags)) {
                selected = index;
                ImGui::EndTabItem();
            }
            if (!open) {
                *shown[index] = false;
            }
        }
        ImGui::EndTabBar();
    }
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);

    if (selected < 0) {
        return;
    }
    // A tab asked for stays in front until the tab bar has taken it; until then the bar's own
    // choice of a first tab must not overwrite the request.
    if (layer.pendingTab == selected) {
        layer.pendingTab = -1;
    } else if (layer.pendingTab < 0 && static_cast<int>(layer.layout.frontTab) != selected) {
        layer.layout.frontTab = static_cast<DockPanel>(selected);
        ImGui::MarkIniSettingsDirty();
    }
}

}  // namespace

const char* dockPanelName(DockPanel panel) { return kPanelNames[static_cast<int>(panel)]; }

DockGeometry computeDockGeometry(const DockLayout& layout, const bool shown[kDockPanelCount], DockRect work,
                                 const DockMetrics& metrics) {
    DockGeometry geometry;
    const float gap = metrics.gap;
    // In Default mode the UV editor shares the right column's top node with the Outliner; in UV
    // editing mode it splits the viewport instead.
    const bool sharedHoldsUv = !layout.uvEditing && isShown(shown, DockPanel::UvEditor);
    const bool rightTopShown = isShown(shown, DockPanel::Outliner) || sharedHoldsUv;
    const bool rightColumnShown = rightTopShown || isShown(shown, DockPanel::Properties);

    // The cuts go in a fixed order: Tools off the left of the whole work area, the right column
    // off the rest, the Explorer off the bottom of the middle only, then the UV editor off the
    // viewport's side.
    DockRect rest = work;
    if (isShown(shown, DockPanel::Tools)) {
        const SplitResult s = splitNode(geometry, layout, DockSplit::Left, work, gap);
        geometry.panels[static_cast<int>(DockPanel::Tools)] = s.first;
        rest = s.second;
    }
    DockRect middle = rest;
    DockRect rightColumn;
    if (rightColumnShown) {
        const SplitResult s = splitNode(geometry, layout, DockSplit::Right, rest, gap);
        middle = s.first;
        rightColumn = s.second;
    }
    DockRect centre = middle;
    if (isShown(shown, DockPanel::Explorer)) {
        const SplitResult s = splitNode(geometry, layout, DockSplit::Bottom, middle, gap);
        centre = s.first;
        geometry.panels[static_cast<int>(DockPanel::Explorer)] = s.second;
    }
    geometry.panels[static_cast<int>(DockPanel::Viewport)] = centre;
    if (layout.uvEditing && isShown(shown, DockPanel::UvEditor)) {
        const SplitResult s = splitNode(geometry, layout, DockSplit::UvEditing, centre, gap);
        geometry.panels[static_cast<int>(DockPanel::Viewport)] = s.first;
        geometry.panels[static_cast<int>(DockPanel::UvEditor)] = s.second;
    }
    // Hidden panels, and any not given a rectangle below, keep an empty one, so dockPlaceWindow
    // reports them as unplaced.
    if (!rightColumnShown) {
        return geometry;
    }

    DockRect shared = rightColumn;
    if (rightTopShown && isShown(shown, DockPanel::Properties)) {
        const SplitResult s = splitNode(geometry, layout, DockSplit::RightTop, rightColumn, gap);
        shared = s.first;
        geometry.panels[static_cast<int>(DockPanel::Properties)] = s.second;
    } else if (!rightTopShown) {
        geometry.panels[static_cast<int>(DockPanel::Properties)] = rightColumn;
        return geometry;
    }

    const bool outliner = isShown(shown, DockPanel::Outliner);
    if (outliner && sharedHoldsUv) {
        geometry.tabStrip = shared;
        // Both panels share the node: a tab strip goes on top and only the front tab gets the
        // body, leaving the other's rectangle empty. A strip taller than the node is cut to the
        // node's height.
        geometry.tabStrip.h = std::min(metrics.tabStripHeight, shared.h);
        DockRect body = shared;
        body.y += geometry.tabStrip.h;
        body.h -= geometry.tabStrip.h;
        const DockPanel front = layout.frontTab == DockPanel::UvEditor ? DockPanel::UvEditor : DockPanel::Outliner;
        geometry.panels[static_cast<int>(front)] = body;
    } else {
        geometry.panels[static_cast<int>(outliner ? DockPanel::Outliner : DockPanel::UvEditor)] = shared;
    }
    return geometry;
}

float dockRatioForDrag(const DockSplitter& splitter, float mouse, float minNodeSize) {
    const float start = splitter.vertical ? splitter.parent.x : splitter.parent.y;
    const float extent = splitter.vertical ? splitter.parent.w : splitter.parent.h;
    // Written this way so a zero, negative or NaN extent all fall back to the middle.
    if (!(extent > 0)) {
        return 0.5f;
    }
    // Capping the minimum at half the extent keeps the clamp's range valid in a small parent. With
    // extent 1000, minimum 40 and the mouse 10 pixels in, the first side is held at 40: a Left
    // ratio of 0.04 or a Right ratio of 0.96.
    const float low = std::min(minNodeSize, extent * 0.5f);
    const float firstLength = std::clamp(mouse - start, low, extent - low);
    const float ratio = ratioNamesFirstSide(splitter.split) ? firstLength / extent : (extent - firstLength) / extent;
    return std::clamp(ratio, kMinRatio, kMaxRatio);
}

std::string dockLayoutToText(const DockLayout& layout) {
    // The text is the section body: Version=1, Mode=Default or Mode=UVEditing, a Ratios line with
    // one comma-separated value per split, and FrontTab=Outliner or FrontTab=UV Editor, each on
    // its own line.
    std::string text = "Version=" + std::to_string(kLayoutVersion) + "\n";
    text += layout.uvEditing ? "Mode=UVEditing\n" : "Mode=Default\n";
    text += "Ratios=";
    for (int i = 0; i < kDockSplitCount; ++i) {
        char number[32];
        // to_chars writes the shortest text that reads back as the same float, so saving and
        // loading keep each ratio exactly.
        auto [end, ec] = std::to_chars(number, number + sizeof(number), layout.ratios[i]);
        (void)ec;  // 32 bytes hold any float
        if (i > 0) {
            text += ',';
        }
        text.append(number, end);
    }
    text += "\nFrontTab=";
    // Any other front tab is saved as the Outliner, as the reader accepts only these two.
    text += dockPanelName(layout.frontTab == DockPanel::UvEditor ? DockPanel::UvEditor : DockPanel::Outliner);
    text += '\n';
    return text;
}

bool dockLayoutFromText(const std::string& text, DockLayout* out) {
    DockLayout layout;
    // Parsing is all or nothing: an unknown key, a line without '=', a wrong version or an
    // out-of-range value returns false and leaves out untouched, and all four keys must appear. A
    // key given twice keeps its last value.
    bool sawVersion = false, sawMode = false, sawRatios = false, sawTab = false;
    std::string_view rest(text);
    while (!rest.empty()) {
        const size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            return false;
        }
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == "Version") {
            if (value != std::to_string(kLayoutVersion)) {
                return false;
            }
            sawVersion = true;
        } else if (key == "Mode") {
            if (value != "Default" && value != "UVEditing") {
                return false;
            }
            layout.uvEditing = value == "UVEditing";
            sawMode = true;
        } else if (key == "Ratios") {
            std::string_view numbers = value;
            for (int i = 0; i < kDockSplitCount; ++i) {
                const size_t comma = numbers.find(',');
                const bool last = i == kDockSplitCount - 1;
                // A comma must follow every value but the last and must not follow the last, so a
                // list one value short or one value long fails.
                if (last != (comma == std::string_view::npos)) {
                    return false;
                }
                float ratio = 0;
                if (!parseFloat(numbers.substr(0, comma), &ratio) || ratio < kMinRatio || ratio > kMaxRatio) {
                    return false;
                }
                layout.ratios[i] = ratio;
                numbers = last ? std::string_view() : numbers.substr(comma + 1);
            }
            sawRatios = true;
        } else if (key == "FrontTab") {
            if (value == dockPanelName(DockPanel::Outliner)) {
                layout.frontTab = DockPanel::Outliner;
            } else if (value == dockPanelName(DockPanel::UvEditor)) {
                layout.frontTab = DockPanel::UvEditor;
            } else {
                return false;
            }
            sawTab = true;
        } else {
            return false;
        }
    }
    if (!(sawVersion && sawMode && sawRatios && sawTab)) {
        return false;
    }
    *out = layout;
    return true;
}

void dockInstallSettingsHandler(DockLayer* layer) {
    IM_ASSERT(layer != nullptr && "the dock layer must outlive its settings handler");
    ImGuiSettingsHandler handler;
    handler.TypeName = kSettingsTypeName;
    handler.TypeHash = ImHashStr(kSettingsTypeName);
    handler.ReadOpenFn = settingsReadOpen;
    handler.ReadLineFn = settingsReadLine;
    handler.ApplyAllFn = settingsApplyAll;
    handler.WriteAllFn = settingsWriteAll;
    handler.UserData = layer;
    // Removing any earlier handler of this type first makes a second install replace the first
    // rather than add a duplicate.
    ImGui::RemoveSettingsHandler(kSettingsTypeName);
    ImGui::AddSettingsHandler(&handler);
}

void dockRemoveSettingsHandler() {
    // Guarded so removal can run after the ImGui context is gone.
    if (ImGui::GetCurrentContext() != nullptr) {
        ImGui::RemoveSettingsHandler(kSettingsTypeName);
    }
}

void dockBuild(DockLayer& layer, bool uvEditing) {
    // A fresh default layout in the given mode, queued to show the Outliner tab and written at the
    // next settings save.
    layer.layout = DockLayout();
    layer.layout.uvEditing = uvEditing;
    layer.hasLayout = true;
    layer.pendingTab = static_cast<int>(DockPanel::Outliner);
    if (ImGui::GetCurrentContext() != nullptr) {
        ImGui::MarkIniSettingsDirty();
    }
}

void dockBeginFrame(DockLayer& layer, bool* shown[kDockPanelCount]) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const DockRect work{viewport->WorkPos.x, viewport->WorkPos.y, viewport->WorkSize.x, viewport->WorkSize.y};
    bool visible[kDockPanelCount];
    for (int i = 0; i < kDockPanelCount; ++i) {
        // A null entry counts as hidden; the Viewport is always laid out, whatever its flag says.
        visible[i] = shown[i] != nullptr && *shown[i];
    }
    visible[static_cast<int>(DockPanel::Viewport)] = true;

    // Sizes follow the DPI font scale but never shrink below 1: at 1.5 the gap is 3, the minimum
    // node 60 and the splitters' grab margin round(4.5) = 5 pixels.
    const float scale = std::max(1.0f, ImGui::GetStyle().FontScaleDpi);
    DockMetrics metrics;
    metrics.gap = std::round(2 * scale);
    metrics.tabStripHeight = std::round(ImGui::GetFrameHeight() + 4 * scale);
    metrics.minNodeSize = std::round(40 * scale);
    layer.geometry = computeDockGeometry(layer.layout, visible, work, metrics);

    for (int i = 0; i < layer.geometry.splitterCount; ++i) {
        drawSplitter(layer, layer.geometry.splitters[i], std::round(3 * scale), metrics.minNodeSize);
    }
    // A tab strip exists only when the Outliner and the UV editor share the top node.
    if (!layer.geometry.tabStrip.empty()) {
        drawTabStrip(layer, shown);
    }
}

void dockSelectTab(DockLayer& layer, DockPanel panel) {
    // Only the two tab panels can be brought to front; any other panel is ignored.
    if (panel != DockPanel::Outliner && panel != DockPanel::UvEditor) {
        return;
    }
    layer.layout.frontTab = panel;
    // frontTab gives this panel the body rectangle in the next geometry, and pendingTab makes the
    // tab bar select it.
    layer.pendingTab = static_cast<int>(panel);
}

bool dockPlaceWindow(const DockLayer& layer, DockPanel panel) {
    const DockRect& rect = layer.geometry.panels[static_cast<int>(panel)];
    // An empty rectangle means the panel is hidden or behind the other tab; nothing is set and the
    // caller learns it through false.
    if (rect.empty()) {
        return false;
    }
    ImGui::SetNextWindowPos(ImVec2(rect.x, rect.y));
    ImGui::SetNextWindowSize(ImVec2(rect.w, rect.h));
    return true;
}

ImGuiWindowFlags dockWindowFlags(const DockLayer& layer, DockPanel panel) {
    // Panels stay where the layout puts them; NoBringToFrontOnFocus keeps a clicked panel from
    // rising over the splitter windows, whose grab areas reach into the panels' edges.
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                             ImGuiWindowFlags_NoBringToFrontOnFocus;
    const bool inSharedNode =
        panel == DockPanel::Outliner || (panel == DockPanel::UvEditor && !layer.layout.uvEditing);
    // A panel in the shared node drops its title bar while the tab strip is drawn, since its tab
    // names it.
    if (inSharedNode && !layer.geometry.tabStrip.empty()) {
        flags |= ImGuiWindowFlags_NoTitleBar;
    }
    return flags;
}

}  // namespace kivo
