// The property ids of the chart window, and the codes that go with them.
//
// The chart layer drives a chart through numbered properties: scalars,
// texts, arrays and two-index (subset, point) arrays. Each id the program
// uses has a named constant here and a row in the table of chartprops.cpp,
// which says whether it holds numbers or texts, whether it belongs to the
// working axis, and whether it is kept in the chart's state block. An id
// without a row is refused by the model, so a new id is one row here and
// one in the table.
//
// Colours are Windows colour values 0x00BBGGRR; the gradient colours carry
// an opacity in the top byte (0xFF opaque). Times on the x axis are OLE
// dates (days since 1899-12-30) while the date-time mode is on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace chart {

// The value that marks a missing point in every array of numbers.
constexpr double kMissingValue = -99999.0;

// Object types of a chart window.
constexpr int kObjectGraph = 304;    // a graph over x values
constexpr int kObjectContour = 312;  // a graph with a z scale

// At most this many axes are stacked in one chart.
constexpr int kMaxAxes = 16;

// Scale types and modes, the same codes in the graphs and the dialogs.
constexpr int kScaleTypeAuto = 0;
constexpr int kScaleTypeLinear = 1;
constexpr int kScaleTypeLog = 2;
constexpr int kScaleModeAuto = 0;
constexpr int kScaleModeMin = 1;     // fixed minimum, automatic maximum
constexpr int kScaleModeMax = 2;     // automatic minimum, fixed maximum
constexpr int kScaleModeMinMax = 3;  // both fixed

// Plotting methods of a side of an axis.
constexpr int kPlotLine = 0;
constexpr int kPlotBar = 1;    // a bar from zero to each value
constexpr int kPlotPoint = 2;  // markers only
constexpr int kPlotPointsPlusLine = 3;
// The z data of the first axis as filled contour bands, one colour a band
// (kSubsetColors, as many bands as subsets) of kContourStep each; its
// subsets draw no lines.
constexpr int kPlotContourColors = 24;

// Cursor modes: the chart's own cursor sits on (cursor subset, cursor point).
constexpr int kCursorModeNone = 0;
constexpr int kCursorModePoint = 1;      // a square around the point
constexpr int kCursorModeMovePoint = 2;  // the same while the cursor is being moved
constexpr int kCursorModeVertLine = 4;   // a vertical line through the point

// Hot-spot types of the hot-spot record.
constexpr int kHotSpotNone = 0;
constexpr int kHotSpotSubset = 3;  // a series near the mouse
constexpr int kHotSpotPoint = 5;   // a data point (subset, point)
// A line annotation (first index: its element), while kAllowAnnotationHotSpots is 1.
constexpr int kHotSpotHorzLineAnnotation = 9;
constexpr int kHotSpotVertLineAnnotation = 10;

// Zoom kinds of the zoom window.
constexpr int kZoomHorizontal = 3;
constexpr int kZoomVertical = 4;
constexpr int kZoomBoth = 5;

// Window style of a chart window that shows at once.
constexpr uint32_t kStyleVisible = 0x10000000u;

// Commands a chart window takes like a menu command.
constexpr int kCommandUndoZoom = 53053;

// Notifications a chart sends its parent window.
constexpr int kNotifyHotSpot = 3954;        // a click on a data point; see kHotSpotData
constexpr int kNotifyRightButton = 3955;    // the right button went down
constexpr int kNotifyMenuPrepare = 3956;    // the popup menu is about to be built
constexpr int kNotifyZoomIn = 3966;         // the user zoomed in with the zoom box
constexpr int kNotifyZoomOut = 3967;        // the user undid the zoom from the menu
constexpr int kNotifyCustomizeDone = 3968;  // the customisation dialog closed
constexpr int kNotifyMouseMove = 3969;      // kLastMouseMove holds the position
constexpr int kNotifyLayoutChanged = 3961;  // the plot area moved or changed its size
constexpr int kNotifyClick = 3971;          // the left button went up (also after a zoom box)
constexpr int kNotifyExportDone = 3974;     // the export dialog closed
constexpr int kNotifyMenuCommand = 3980;    // kMenuItemChosen holds the custom item
// Zooms of one direction; this window zooms with its box only, so it sends
// neither (kZoomStyle names the kind of zoom such a chart would be in).
constexpr int kNotifyHorzZoom = 3981;
constexpr int kNotifyVertZoom = 3982;

// Object and data.
constexpr int kObjectType = 2100;
constexpr int kZoomStyle = 2106;  // kept; never set by this window
constexpr int kMainTitle = 2105;
constexpr int kSubTitle = 2110;
constexpr int kSubsets = 2115;
constexpr int kPoints = 2120;
constexpr int kSubsetLabels = 2125;
constexpr int kXData = 2135;  // (subset, point), while kUsingXDataII is 0
constexpr int kYData = 2140;  // (subset, point)
constexpr int kSubsetColors = 2190;
constexpr int kSubsetColors2 = 2195;
constexpr int kXDataII = 3013;  // (subset, point), doubles, while kUsingXDataII is 1
constexpr int kUsingXDataII = 3016;
constexpr int kDateTimeMode = 3018;      // x values are OLE dates, shown as UTC dates and times
constexpr int kGapThreshold = 3212;      // a step in x larger than this breaks the lines; 0 none
constexpr int kSubsetLineTypes = 3271;   // per subset: 0 solid, 1 dashed, 2 dotted
constexpr int kSubsetPointSizes = 3270;  // per subset: marker size, 3 the usual one
constexpr int kSubsetsInLegend = 3080;   // chart indices of the subsets the legend lists
constexpr int kSubsetsInReadout = 2624;  // subsets that data as text writes; -1 alone: none
constexpr int kZData = 2900;             // (subset, point): the values of a contour over (x, y)
constexpr int kContourStep = 3685;       // the z span of a contour band; 0: the range in even bands
// Lines shown under the subtitle: "|text|" centred, "|text" left, "text|" right.
constexpr int kMultiSubTitles = 2630;
constexpr int kNullDataValue = 3268;
constexpr int kNullDataValueX = 3656;
constexpr int kNullDataValueZ = 4050;

// Axes. The properties marked per axis belong to the working axis.
constexpr int kSubsetsPerAxis = 3001;   // one count per stacked axis; empty: one axis
constexpr int kWorkingAxis = 3006;      // refused outside 0 .. axes - 1
constexpr int kAxisProportions = 3007;  // one weight per stacked axis
constexpr int kXAxisLabel = 3000;
constexpr int kYAxisLabel = 3005;       // per axis
constexpr int kRightYAxisLabel = 3255;  // per axis
constexpr int kRightSubsets = 3225;     // per axis: the last so many subsets use the right scale
constexpr int kPlottingMethod = 3090;   // per axis, left subsets
constexpr int kPlottingMethodRight = 3011;  // per axis, right subsets
constexpr int kShowYAxis = 3106;            // per axis
constexpr int kShowRightYAxis = 3107;       // per axis
constexpr int kShowAxisTicks = 3108;        // per axis
constexpr int kAxisSetting3027 = 3027;      // per axis, kept
constexpr int kAxisRect = 3051;             // per axis: left, top, right, bottom in pixels

// Scales: type, mode, minimum, maximum.
constexpr int kXScaleType = 3610;
constexpr int kXScaleMode = 3615;
constexpr int kXMin = 3620;
constexpr int kXMax = 3625;
constexpr int kYScaleType = 3045;      // per axis
constexpr int kYScaleMode = 3050;      // per axis
constexpr int kYMin = 3055;            // per axis
constexpr int kYMax = 3060;            // per axis
constexpr int kRightScaleType = 3230;  // per axis
constexpr int kRightScaleMode = 3240;  // per axis
constexpr int kRightMin = 3245;        // per axis
constexpr int kRightMax = 3250;        // per axis
constexpr int kZScaleMode = 3684;
constexpr int kZMin = 3682;
constexpr int kZMax = 3683;

// Zoom.
constexpr int kAllowZoom = 2425;  // 0 none, 1 horizontal, 2 both (vertical only with one axis)
constexpr int kZoomed = 3283;
constexpr int kZoomMinX = 3248;
constexpr int kZoomMaxX = 3249;
constexpr int kZoomMinY = 3284;
constexpr int kZoomMaxY = 3285;

// Line annotations: one element per line in each array.
constexpr int kHorzLineAnnotation = 3213;  // y values
constexpr int kHorzLineAnnotationText = 3214;
constexpr int kHorzLineAnnotationType = 3216;
constexpr int kHorzLineAnnotationColor = 3217;
constexpr int kHorzLineAnnotationFlag = 3138;  // 0 hides the line
constexpr int kHorzLineAnnotationAxis = 3003;  // the stacked axis of each line
constexpr int kVertLineAnnotation = 3218;      // x values
constexpr int kVertLineAnnotationText = 3219;
constexpr int kVertLineAnnotationType = 3221;
constexpr int kVertLineAnnotationColor = 3222;
constexpr int kVertLineAnnotationFlag = 3139;
constexpr int kShowAnnotations = 3208;
constexpr int kAllowAnnotationHotSpots = 3210;  // a click on a line reports it as a hot spot
constexpr int kAnnotationTextSize = 3244;       // percent of the label font
constexpr int kShowAnnotationText = 3290;

// Line types of the annotations.
constexpr int kLineThinSolid = 0;
constexpr int kLineDash = 1;
constexpr int kLineDot = 2;
constexpr int kLineDashDot = 3;
constexpr int kLineMediumSolid = 5;
constexpr int kLineThickSolid = 6;
constexpr int kLineThinDot = 8;

// Cursor, mouse and hot spots.
constexpr int kCursorMode = 2617;
constexpr int kCursorSubset = 2618;
constexpr int kCursorPoint = 2619;
constexpr int kAllowDataHotSpots = 2621;
constexpr int kMouseCursorControl = 2622;  // 1: a click moves the cursor to the nearest point
constexpr int kHotSpotData = 2610;         // type, subset, point
constexpr int kLastMouseMove = 2637;       // x, y in pixels
constexpr int kPlotAreaRect = 3049;        // left, top, right, bottom of all stacked axes

// Popup menu: the custom items first or last, then the chart's own items.
constexpr int kMenuItemState = 2668;     // (item, 0): 1 checked
constexpr int kMenuItemLocation = 2669;  // per item: 0 above the chart's own items, 3 below
constexpr int kMenuItemText = 2670;      // per item; "|" is a separator
constexpr int kMenuItemChosen = 2675;    // the custom item last chosen
constexpr int kMenuUndoZoom = 2661;      // the chart's own "Undo Zoom" item
constexpr int kMenuCustomize = 2640;     // the chart's own "Customize..." item
constexpr int kMenuExport = 2702;        // the chart's own "Export..." item
constexpr int kMenuPrint = 2671;         // the chart's own "Print..." item

// The text table: one table of rows x columns of texts shown in a line of
// its own between the titles and the plot (the readout of the contour
// chart). The window shows the text of row 0, column 0 while kTableShow is
// 1 and kTableRows is at least 1; the other table properties are kept as
// set. A light refresh (RepaintReadout) shows a new text.
constexpr int kTableRows = 2951;
constexpr int kTableColumns = 2952;
constexpr int kTableText = 2954;          // (row, column), row by row
constexpr int kTableColumnWidths = 2959;  // per column, in characters
constexpr int kTableLocation = 2961;
constexpr int kTableBorder = 2962;
constexpr int kTableShow = 2968;
constexpr int kTableColors = 2969;   // (row, column)
constexpr int kTableWorking = 2977;  // which table the others address; one is drawn

// Appearance.
constexpr int kDeskColor = 2320;  // around the plot
constexpr int kTextColor = 2325;
constexpr int kGraphForeColor = 2335;  // kept
constexpr int kGraphBackColor = 2340;  // the plot area
constexpr int kGraphGradientStart = 2692;
constexpr int kGraphGradientEnd = 2693;
constexpr int kGraphGradientDirection = 2694;
constexpr int kGraphGradientStyle = 2703;  // 0 the plain colour, else the gradient
constexpr int kGridLines = 3282;           // 0 none, 1 y, 2 x, 3 both
constexpr int kFontSizeFactor = 2635;
constexpr int kMainTitleFont = 2445;
constexpr int kLabelFont = 2485;
constexpr int kHelpFileName = 2923;
// 1: room at the right edge for a colour bar that the parent lays over the
// chart (two average character widths), and the right axis's tick labels
// kept clear of a strip of 10 pixels beside the plot area.
constexpr int kColorBarSpace = 2665;

// Settings the chart keeps as they are set, with no effect on the picture.
constexpr int kSetting2155 = 2155;
constexpr int kSetting2165 = 2165;
constexpr int kSetting2170 = 2170;
constexpr int kSetting2175 = 2175;
constexpr int kSetting2180 = 2180;
constexpr int kSetting2185 = 2185;
constexpr int kSetting2240 = 2240;
constexpr int kSetting2450 = 2450;
constexpr int kSetting2490 = 2490;
constexpr int kSetting2530 = 2530;
constexpr int kSetting2600 = 2600;
constexpr int kSetting2605 = 2605;
constexpr int kSetting2623 = 2623;
constexpr int kSetting2629 = 2629;
constexpr int kSetting2632 = 2632;
constexpr int kSetting2921 = 2921;
constexpr int kSetting2922 = 2922;
constexpr int kSetting2928 = 2928;
constexpr int kSetting2930 = 2930;  // 2930 to 2937
constexpr int kSetting2938 = 2938;
constexpr int kSetting2943 = 2943;
constexpr int kSetting2973 = 2973;
constexpr int kSetting2975 = 2975;
constexpr int kSetting2978 = 2978;
constexpr int kSetting3066 = 3066;
constexpr int kSetting3082 = 3082;
constexpr int kSetting3133 = 3133;
constexpr int kSetting3134 = 3134;  // 3134 to 3137
constexpr int kSetting3149 = 3149;
constexpr int kSetting3154 = 3154;
constexpr int kSetting3200 = 3200;
constexpr int kSetting3269 = 3269;
constexpr int kSetting3400 = 3400;
constexpr int kSetting3408 = 3408;
constexpr int kSetting3642 = 3642;
// Kept settings of the contour chart.
constexpr int kSetting2435 = 2435;
constexpr int kSetting2574 = 2574;
constexpr int kSetting2620 = 2620;
constexpr int kSetting2666 = 2666;
constexpr int kSetting3033 = 3033;  // the contour's downlooking flag
constexpr int kSetting3072 = 3072;  // a text
constexpr int kSetting3073 = 3073;  // the colour scale's minimum
constexpr int kSetting3074 = 3074;  // and maximum
constexpr int kSetting3081 = 3081;
constexpr int kSetting3100 = 3100;
constexpr int kSetting3152 = 3152;
constexpr int kSetting3233 = 3233;
constexpr int kSetting3234 = 3234;
constexpr int kSetting3286 = 3286;
// Kept settings of the data graphs.
constexpr int kSetting2636 = 2636;
constexpr int kSetting2983 = 2983;
constexpr int kSetting2985 = 2985;
constexpr int kSetting3022 = 3022;
constexpr int kSetting3063 = 3063;
constexpr int kSetting3110 = 3110;
constexpr int kSetting3111 = 3111;
constexpr int kSetting3129 = 3129;
constexpr int kSetting3206 = 3206;
constexpr int kSetting3254 = 3254;
constexpr int kSetting3272 = 3272;
constexpr int kSetting3274 = 3274;
constexpr int kSetting3279 = 3279;
constexpr int kSetting3280 = 3280;
constexpr int kSetting3281 = 3281;
constexpr int kSetting3287 = 3287;
constexpr int kSetting3288 = 3288;
constexpr int kSetting3630 = 3630;
constexpr int kSetting3648 = 3648;
constexpr int kSetting3652 = 3652;
constexpr int kSetting3680 = 3680;
constexpr int kSetting3681 = 3681;
constexpr int kSetting3690 = 3690;
// The chart's other popup-menu options, kept as set.
constexpr int kMenuOption2641 = 2641;
constexpr int kMenuOption2642 = 2642;
constexpr int kMenuOption2643 = 2643;
constexpr int kMenuOption2654 = 2654;
constexpr int kMenuOption2655 = 2655;
constexpr int kMenuOption2656 = 2656;
constexpr int kMenuOption2657 = 2657;
constexpr int kMenuOption2658 = 2658;
constexpr int kMenuOption2659 = 2659;
constexpr int kMenuOption2660 = 2660;
constexpr int kMenuOption2662 = 2662;
constexpr int kMenuOption2663 = 2663;
constexpr int kMenuOption2664 = 2664;
constexpr int kMenuOption2673 = 2673;
constexpr int kMenuOption2674 = 2674;
constexpr int kMenuOption3164 = 3164;
constexpr int kMenuOption3165 = 3165;
constexpr int kMenuOption3166 = 3166;
constexpr int kMenuOption3168 = 3168;
constexpr int kMenuOption3169 = 3169;
constexpr int kMenuOption3170 = 3170;
constexpr int kMenuOption3696 = 3696;

// One row of the property table.
struct PropertyInfo {
    enum Kind : uint8_t { Numbers, Texts };
    enum Flags : uint8_t {
        kPerAxis = 1,    // one value per working axis
        kTransient = 2,  // written by the window or the data loads; not in the state block
    };
    int id;
    Kind kind;
    uint8_t flags;
    // Second index of a two-index array: -1 the points per subset, 0 none,
    // else a fixed width.
    int stride;
    double defaultNumber;
    const char* defaultText;
};

// The row of an id, or null when the chart does not know it.
const PropertyInfo* FindProperty(int id);
// Every row, for tests and the state block.
const PropertyInfo* PropertyTable(size_t* count);

}  // namespace chart
