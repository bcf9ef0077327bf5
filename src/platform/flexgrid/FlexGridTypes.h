#pragma once
#include <QtGlobal>

// The grid's numeric codes. The windows keep these numbers in settings and in
// saved grid reports, so the values are fixed.
namespace omb::flex {

// Aggregate functions of subtotal rows and of aggregate(); 0 gives a caption
// row only, 1 removes every subtotal row.
enum Aggregate : int {
    AggNone = 0,
    AggClear = 1,
    AggSum = 2,
    AggPercent = 3,
    AggCount = 4,
    AggAverage = 5,
    AggMax = 6,
    AggMin = 7,
    AggStdDev = 8,
    AggVar = 9,
    AggStdDevPop = 10,
    AggVarPop = 11,
};

enum SortCode : int {
    SortNone = 0,
    SortGenericAscending = 1,
    SortGenericDescending = 2,
    SortNumericAscending = 3,
    SortNumericDescending = 4,
    SortStringNoCaseAscending = 5,
    SortStringNoCaseDescending = 6,
    SortStringAscending = 7,
    SortStringDescending = 8,
    SortCustom = 9,
    SortUseColSort = 10,
};

enum MergeMode : int {
    MergeNever = 0,
    MergeFree = 1,
    MergeRestrictRows = 2,
    MergeRestrictColumns = 3,
    MergeRestrictAll = 4,
    MergeFixedOnly = 5,
    MergeSpill = 6,
    MergeOutline = 7,
};

// What a click on a column heading does.
enum ExplorerBar : int {
    ExplorerSelect = 0,
    ExplorerSort = 1,
    ExplorerMove = 2,
};

enum SelectionMode : int {
    SelectionFree = 0,
    SelectionByRow = 1,
    SelectionByColumn = 2,
    SelectionListBox = 3,
};

// Cell alignment codes: the windows show them by name ("Left Top" ... "General").
enum Alignment : int {
    AlignLeftTop = 0,
    AlignLeftCenter = 1,
    AlignLeftBottom = 2,
    AlignCenterTop = 3,
    AlignCenterCenter = 4,
    AlignCenterBottom = 5,
    AlignRightTop = 6,
    AlignRightCenter = 7,
    AlignRightBottom = 8,
    AlignGeneral = 9,
};

// Line styles 0-13. Only the families matter when drawing: none, flat, inset,
// raised, and the horizontal-only / vertical-only variants.
enum GridLineStyle : int {
    GridNone = 0,
    GridFlat = 1,
    GridInset = 2,
    GridRaised = 3,
    GridFlatHorz = 4,
    GridInsetHorz = 5,
    GridRaisedHorz = 6,
    GridSkipHorz = 7,
    GridFlatVert = 8,
    GridInsetVert = 9,
    GridRaisedVert = 10,
    GridSkipVert = 11,
    GridExplorer = 12,
    GridExcel = 13,
};

enum CheckState : int {
    CheckNone = 0,
    CheckChecked = 1,
    CheckUnchecked = 2,
    CheckGrayed = 3,
};

// Column data types, VB variant codes; numbers sort and align as numbers.
enum DataType : int {
    TypeEmpty = 0,
    TypeShort = 2,
    TypeLong = 3,
    TypeSingle = 4,
    TypeDouble = 5,
    TypeCurrency = 6,
    TypeDate = 7,
    TypeString = 8,
    TypeBoolean = 11,
    TypeVariant = 12,
    TypeDecimal = 14,
    TypeLongLong = 20,
    TypeStringW = 31,
};

// Which of the auto-size modes: widths of columns or heights of rows.
enum AutoSizeMode : int {
    AutoSizeColWidth = 0,
    AutoSizeRowHeight = 1,
};

// Outline tree drawn in the outline column.
enum OutlineBar : int {
    OutlineBarNone = 0,
    OutlineBarComplete = 1,
};

enum SubtotalPosition : int {
    SubtotalBelow = 0,
    SubtotalAbove = 1,
};

bool isNumericType(int dataType);

} // namespace omb::flex
