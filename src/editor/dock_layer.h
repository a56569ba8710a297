// The editor's docked window layout on plain Dear ImGui: a fixed split tree over the main
// viewport's work area, resizable splitters, one tab strip shared by the Outliner and the UV
// Editor, and the layout kept in "layout.ini" through a Dear ImGui settings handler.
// It does not float, undock or re-dock windows; panels keep their own Begin/End.
#pragma once

#include <string>

#include <imgui.h>

namespace kivo {

// The six windows of the layout, in docking order.
enum class DockPanel : int { Tools, Viewport, Outliner, UvEditor, Properties, Explorer };
inline constexpr int kDockPanelCount = 6;

// Window name of each panel ("Tools", "Viewport", "Outliner", "UV Editor", "Properties", "Explorer").
const char* dockPanelName(DockPanel panel);

// The five splits of the tree. Each ratio is the share of its parent's extent taken by the
// side named: Left of the work area, Right of what Tools leaves, Down (the bottom node) of the
// middle column, Up (the top node) of the right column, Right (the UV Editor) of the centre
// in the UV Editing layout.
enum class DockSplit : int { Left, Right, Bottom, RightTop, UvEditing };
inline constexpr int kDockSplitCount = 5;

// What is remembered between runs.
struct DockLayout {
    float ratios[kDockSplitCount] = {0.17f, 0.26f, 0.22f, 0.38f, 0.5f};
    bool uvEditing = false;
    // Front tab of the node the Outliner and the UV Editor share.
    DockPanel frontTab = DockPanel::Outliner;
};

struct DockRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
};

struct DockSplitter {
    DockSplit split = DockSplit::Left;
    bool vertical = false;  // a vertical bar, dragged left and right
    DockRect bar;           // the gap between the two sides
    DockRect parent;        // the rectangle being split
};

struct DockMetrics {
    float gap = 2;             // width of a splitter bar between two nodes
    float tabStripHeight = 0;  // height of the shared node's tab strip
    float minNodeSize = 40;    // no drag makes a node smaller than this
};

// Rectangles of one frame. A panel that is hidden, or the back tab of the shared node, has an
// empty rectangle. A split with one empty side gives the other side the whole parent and has
// no splitter.
struct DockGeometry {
    DockRect panels[kDockPanelCount];
    DockSplitter splitters[kDockSplitCount];
    int splitterCount = 0;
    DockRect tabStrip;  // empty unless both tabs of the shared node are shown
};

// Pure geometry: `shown` holds one flag per DockPanel (the Viewport is drawn regardless).
DockGeometry computeDockGeometry(const DockLayout& layout, const bool shown[kDockPanelCount], DockRect work,
                                 const DockMetrics& metrics);

// The ratio a splitter takes when its bar is dragged to `mouse` (the x of a vertical bar, the
// y of a horizontal one), kept so that both sides stay at least `minNodeSize` long.
float dockRatioForDrag(const DockSplitter& splitter, float mouse, float minNodeSize);

// The layout as the lines of its "layout.ini" section, and back. Parsing refuses (false,
// `out` untouched) a section of another version, a missing or non-finite ratio, a ratio
// outside 0.02 .. 0.98 and an unknown mode or tab.
std::string dockLayoutToText(const DockLayout& layout);
bool dockLayoutFromText(const std::string& text, DockLayout* out);

// Everything the layer keeps: the layout, whether one exists, and the state between frames.
struct DockLayer {
    DockLayout layout;
    bool hasLayout = false;   // built this run or read from the layout file
    DockGeometry geometry;    // of the current frame
    int pendingTab = -1;      // DockPanel to bring to the front of the shared node, or -1
    float dragOffset = 0;     // where the dragged splitter was grabbed, from its bar's centre
    std::string iniText;      // lines of the section being read from the layout file
};

// Registers the settings handler (user data `layer`) on the current context; call once after
// the context is created and before the layout file is loaded. `dockRemoveSettingsHandler`
// undoes it before `layer` goes away.
void dockInstallSettingsHandler(DockLayer* layer);
void dockRemoveSettingsHandler();

// The default layout, or the UV Editing one: default ratios, Outliner in front.
void dockBuild(DockLayer& layer, bool uvEditing);

// Once per frame, after the main menu bar and the status bar (they shrink the work area) and
// before the panels: lays out the nodes, draws the splitters (dragging one resizes its nodes)
// and the shared node's tab strip, whose close boxes clear `shown` entries. `shown` is indexed
// by DockPanel.
void dockBeginFrame(DockLayer& layer, bool* shown[kDockPanelCount]);

// Brings the panel's tab to the front of the shared node.
void dockSelectTab(DockLayer& layer, DockPanel panel);

// Positions and sizes the next window over the panel's node. False when the panel has no
// place this frame (hidden, or the back tab): the caller then skips its window.
bool dockPlaceWindow(const DockLayer& layer, DockPanel panel);

// Flags a docked panel adds to its own when it calls Begin (fixed position and size, kept
// behind floating windows; no title bar under the tab strip).
ImGuiWindowFlags dockWindowFlags(const DockLayer& layer, DockPanel panel);

}  // namespace kivo
