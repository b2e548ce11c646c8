// The front end's dialog templates (the optimizer's settings pages, its
// ratio bar and the MagicTessor dialog, the batch's progress window), with the item lists of their combo boxes, which a
// template cannot hold: each dialog fills its lists from these when it
// opens. Registered with the window layer on first use.
#pragma once

#include "platform/win32/resources.h"
#include "qorltools/runtime/xstring.h"

inline constexpr UINT IDD_TESSOR_ADVANCED = 3124;
inline constexpr UINT IDD_MAGIC_TESSOR = 3126;
inline constexpr UINT IDD_TESSOR_OPTIMIZATION = 3127;
inline constexpr UINT IDD_TESSOR_VALIDATE = 3130;
// The batch's progress window, its current-file text and its list.
inline constexpr UINT IDD_BATCH_INFO = 3133;
inline constexpr int IDC_BATCH_CURRENT_FILE = 8;
inline constexpr int IDC_BATCH_LINES = 9;
// The pages of the batch sheet: optimised files, source files,
// optimisation.
inline constexpr UINT IDD_BATCH_DESTINATION = 3131;
inline constexpr UINT IDD_BATCH_SOURCE = 3132;
inline constexpr UINT IDD_BATCH_OPTIMIZE = 3134;

// The controls of these dialogs. A control the optimizer's pages and the
// batch's optimisation page share keeps one id on both.

// The reduction's constraints: the combo boxes of each feature, the keep
// boxes, the tolerances with their spin buttons.
inline constexpr int IDC_BORDERS = 3019;
inline constexpr int IDC_CORNERS = 3025;
inline constexpr int IDC_KEEP_MATERIALS = 3043;
inline constexpr int IDC_MATERIAL_BOUNDARIES = 3054;
inline constexpr int IDC_KEEP_UV = 3045;
inline constexpr int IDC_UV_SEAMS = 3115;
inline constexpr int IDC_UV_TOLERANCE = 3117;
inline constexpr int IDC_UV_TOLERANCE_SPIN = 3116;
inline constexpr int IDC_KEEP_VERTEX_COLORS = 3046;
inline constexpr int IDC_VC_BOUNDARIES = 3119;
inline constexpr int IDC_VC_TOLERANCE = 3121;
inline constexpr int IDC_VC_TOLERANCE_SPIN = 3120;
inline constexpr int IDC_KEEP_NORMALS = 3044;
inline constexpr int IDC_NORMAL_BREAKS = 3077;
inline constexpr int IDC_NORMAL_ANGLE = 3079;
inline constexpr int IDC_NORMAL_ANGLE_SPIN = 3078;
inline constexpr int IDC_SYMMETRY = 3112;
inline constexpr int IDC_SYMMETRY_TOLERANCE = 3114;
inline constexpr int IDC_SYMMETRY_TOLERANCE_SPIN = 3113;
inline constexpr int IDC_SYMMETRY_STATISTICS = 3111;
inline constexpr int IDC_COMPACT_FACES = 3039;
inline constexpr int IDC_PREVENT_FLIP = 3103;
inline constexpr int IDC_AUTO_STOP = 3047;
inline constexpr int IDC_LOCK_POSITION = 3088;
// The optimisation page's controls that are never shown: the "Strength"
// label and its sliders, the alpha and unfinished switches.
inline constexpr int IDC_STRENGTH_LABEL = 53;
inline constexpr int IDC_STRENGTH_1 = 3023;
inline constexpr int IDC_STRENGTH_2 = 3026;
inline constexpr int IDC_STRENGTH_3 = 3055;
inline constexpr int IDC_FLIP_EDGES = 3042;
inline constexpr int IDC_SMALL_FACES_FIRST = 3110;
inline constexpr int IDC_WEIGHT_MAP = 3123;
inline constexpr int IDC_SEPARATED_CONSTRAINT = 3108;
inline constexpr int IDC_BY_VERTEX = 3094;

// The ratio bar.
inline constexpr int IDC_UNLOCK = 3095;
// The pictures of the MagicTessor and Unlock optimization buttons.
inline constexpr UINT IDB_MAGIC_TESSOR = 3003;
inline constexpr UINT IDB_UNLOCK_OPTIMIZATION = 3008;
inline constexpr int IDC_COMPUTE = 3024;
inline constexpr int IDC_PROGRESSIVE = 3104;
inline constexpr int IDC_AUTO_CALCULATE = 3010;
inline constexpr int IDC_RATIO_SLIDER = 3038;
inline constexpr int IDC_RATIO_COUNT = 3037;
inline constexpr int IDC_BY_FACES = 3083;
inline constexpr int IDC_BY_VERTEXES = 3093;
inline constexpr int IDC_MAGIC_TESSOR = 3080;
inline constexpr int IDC_RATIO_STATISTICS = 3081;
inline constexpr int IDC_RATIO_HINT = 3082;
inline constexpr int IDC_APPLY = 43000;
inline constexpr int IDC_EXIT = 43001;
inline constexpr int IDC_VIEW = 3122;
inline constexpr int IDC_METRO_REFERENCE = 3057;
inline constexpr int IDC_METRO_COMPARE = 3056;

// The MagicTessor dialog (similarity and speed also on the batch's page).
inline constexpr int IDC_SIMILARITY = 3052;
inline constexpr int IDC_SPEED = 3048;
inline constexpr int IDC_MESH_COUNT = 52;
inline constexpr int IDC_INCLUDE_LOCKED = 3050;
inline constexpr int IDC_ONLY_SELECTED = 3051;
inline constexpr int IDC_INCLUDE_HIDDEN = 3049;

// The batch's "Source files" page.
inline constexpr int IDC_SOURCE_GROUP = 3018;
inline constexpr int IDC_SOURCE_SELECTION = 18;
inline constexpr int IDC_SELECT_FILES = 3017;
inline constexpr int IDC_SOURCE_CURRENT_FOLDER = 19;
inline constexpr int IDC_SOURCE_SELECTED_FOLDER = 20;
inline constexpr int IDC_SOURCE_FOLDER = 23;
inline constexpr int IDC_BROWSE_SOURCE = 11;
inline constexpr int IDC_INCLUDE_SUBFOLDERS = 16;
inline constexpr int IDC_EXTENSION_FILTER = 22;
inline constexpr int IDC_EXTENSIONS = 21;

// The batch's "Optimization" page (with the constraint controls above).
inline constexpr int IDC_PREDEFINED_LEVELS = 3085;
inline constexpr int IDC_AUTOMATIC_LEVELS = 3086;
inline constexpr int IDC_OPTIMAL_LEVEL = 3087;
// The five predefined levels, IDC_LEVEL1 + 0 … 4.
inline constexpr int IDC_LEVEL1 = 3096;
inline constexpr int IDC_LEVEL2 = 3097;
inline constexpr int IDC_LEVEL3 = 3098;
inline constexpr int IDC_LEVEL4 = 3099;
inline constexpr int IDC_LEVEL5 = 3100;
inline constexpr int IDC_LEVEL_COUNT = 3101;
inline constexpr int IDC_START_LEVEL = 3102;
inline constexpr int IDC_OPTIMIZE_HIDDEN = 3084;
inline constexpr int IDC_MERGE_VERTICES = 3091;
inline constexpr int IDC_MERGE_VERTICES_DISTANCE = 3092;
inline constexpr int IDC_MERGE_FACES = 3089;
inline constexpr int IDC_MERGE_FACES_ANGLE = 3090;

// The batch's "Optimized files" page.
inline constexpr int IDC_NAME_BY_ORDER = 3040;
inline constexpr int IDC_NAME_BY_LEVEL = 3041;
inline constexpr int IDC_NEVER_REPLACE = 3016;
inline constexpr int IDC_PREFIX = 3013;
inline constexpr int IDC_SUFFIX = 3014;
inline constexpr int IDC_SAME_FOLDER = 12;
inline constexpr int IDC_SUB_FOLDER = 13;
inline constexpr int IDC_SELECTED_FOLDER = 14;
inline constexpr int IDC_DESTINATION = 15;
inline constexpr int IDC_BROWSE_DESTINATION = 10;
inline constexpr int IDC_RECREATE_TREE = 17;
inline constexpr int IDC_DESTINATION_INFO = 3012;
inline constexpr int IDC_KEEP_FORMAT = 25;
inline constexpr int IDC_CONVERT_FORMAT = 26;
inline constexpr int IDC_FORMAT = 24;
inline constexpr int IDC_FORMAT_PROPERTIES = 27;
inline constexpr int IDC_COMMON_EXTENSIONS = 28;
inline constexpr int IDC_LOG = 3015;
inline constexpr int IDC_BROWSE_LOG = 3011;

class CDefaultDlg;

// The combo boxes whose closed box shows a short name and whose open list
// the long one (material boundaries, texture seams, vertex colours, normal
// breaks), with the same ids on the optimizer's page and on the batch's.
class CShortLongCombos {
 public:
  // Saves each list's items as the dialog filled them (once) and shows the
  // short ones.
  void Init(CDefaultDlg& dialog);
  // A list that drops down gets its long items, one that closes its short
  // ones, the selection kept; false for other controls and notifications.
  bool Swap(CDefaultDlg& dialog, unsigned int id, unsigned int notification);

 private:
  CXTString<wchar_t> m_long[4];
};

// The module the templates are registered under.
HINSTANCE TessorDialogModule();
// The template of a dialog above; null for another id.
const DialogTemplate* TessorDialogTemplate(UINT id);
// The items of a combo box of one of the dialogs, separated by '|'; empty
// for a control without a list.
CXTString<wchar_t> TessorComboItems(UINT dialogId, int controlId);
