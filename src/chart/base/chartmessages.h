/*
 * Keeps names, numbers and English texts of the tables in step by writing each entry once, in a
 * list macro that is expanded with different helpers. One expansion makes the enumeration that
 * numbers the entries, another in the fill routine assigns the texts, and the closing count of the
 * enumeration sizes the array. ChartMessage looks up a pattern by its number and passes it with
 * its TTextArg values to FormatChartText, which returns a new string. InitChartMessages has to run
 * before the first lookup, as a pattern read earlier is empty and its arguments are dropped.
 */
#pragma once
// Every text the chart engine and its editors show or raise, in two tables
// of replaceable entries: the chart messages and the extended texts (which
// nothing in this program reads). InitChartLibrary fills both and its
// shutdown empties them. Readers take the entry at the time of use and
// format it then, so a text replaced after start-up shows at its next use;
// registered type descriptions hold references to the entries.
#include "platform/exceptions.h"

#include <array>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace sx {

// Chart failures carry a text of the table, formatted when raised.
class ChartException : public Exception { using Exception::Exception; };
// Derives from Exception directly, beside ChartException and not below it: a handler for
// ChartException does not catch this one, while a handler for Exception catches both. The
// inherited constructors take the finished text, so a pattern with placeholders has to be
// formatted before the throw.
class AxisException : public Exception { using Exception::Exception; };
// A sibling of AxisException and ChartException, with the same inherited constructors. Code that
// must catch all three kinds has to name each of them or catch their base, Exception.
class LegendException : public Exception { using Exception::Exception; };

// The chart messages in table order: X(name, English text). "\r" splits a
// gallery caption over two lines; three entries are read as numbers (the
// default font size and the chart editor's width and height).
#define SX_CHART_MESSAGES(X) \
    X(LegendFirstValue, "First Legend Value must be > 0") \
    X(NoParentChart, "No ParentChart to validate DataSource") \
    X(InvalidDataSource, "No valid DataSource: %s") \
    X(SampleValuesCount, "FillSampleValues NumValues must be > 0") \
    X(DateTimeLogarithmic, "DateTime Axis cannot be Logarithmic") \
    X(LogarithmicMinMax, "Logarithmic Axis Min and Max values should be >= 0") \
    X(LabelsSeparation, "Labels Separation % must be greater than 0") \
    X(AxisIncrement, "Axis increment must be >= 0") \
    X(AxisMinimum, "Axis Minimum Value must be <= Maximum") \
    X(AxisMaximum, "Axis Maximum Value must be >= Minimum") \
    X(MaxPointsPerPage, "MaxPointsPerPage must be >= 0") \
    X(Percent3D, "3D effect percent must be between %d and %d") \
    X(CircularSeries, "Circular Series dependences are not allowed") \
    X(PageOf, "%s of %s") \
    X(PageOfTwoLines, "%s\rof %s") \
    X(PercentFormat, "##0.## %") \
    X(ValueFormat, "#,##0.###") \
    X(GalleryLine, "Line") \
    X(GalleryPoint, "Point") \
    X(GalleryArea, "Area") \
    X(GalleryBar, "Bar") \
    X(GalleryHorizBar, "Horizontal\rBar") \
    X(GalleryStack, "Stack") \
    X(GalleryPie, "Pie") \
    X(GalleryCircled, "Circled") \
    X(GalleryFastLine, "Fast Line") \
    X(GalleryHorizLine, "Horizontal\rLine") \
    X(PieCars, "Cars") \
    X(PiePhones, "Phones") \
    X(PieTables, "Tables") \
    X(PieMonitors, "Monitors") \
    X(PieLamps, "Lamps") \
    X(PieKeyboards, "Keyboards") \
    X(PieBikes, "Bikes") \
    X(PieChairs, "Chairs") \
    X(EditingChart, "Editing %s") \
    X(GalleryStandard, "Standard") \
    X(GalleryExtended, "Extended") \
    X(GalleryFunctions, "Functions") \
    X(GalleryArrow, "Arrow") \
    X(GalleryGantt, "Gantt") \
    X(GanttDesign, "Design") \
    X(GanttPrototyping, "Prototyping") \
    X(GanttDevelopment, "Development") \
    X(GanttSales, "Sales") \
    X(GanttMarketing, "Marketing") \
    X(GanttTesting, "Testing") \
    X(GanttManufacturing, "Manufac.") \
    X(GanttDebugging, "Debugging") \
    X(ChangeSeriesTitle, "Change Series Title") \
    X(NewSeriesTitle, "New Series Title:") \
    X(SelectedSeries, "(Selected Series)") \
    X(TopAxis, "Top Axis") \
    X(BottomAxis, "Bottom Axis") \
    X(LeftAxis, "Left Axis") \
    X(RightAxis, "Right Axis") \
    X(DeleteItem, "Delete %s ?") \
    X(DateTimeFormatLabel, "DateTime For&mat:") \
    X(ValuesFormatLabel, "Values For&mat:") \
    X(Maximum, "Maximum") \
    X(Minimum, "Minimum") \
    X(DesiredIncrement, "Desired %s Increment") \
    X(IncorrectValue, "Incorrect value. Reason: %s") \
    X(EnterDateTime, "Enter [Number of Days] [hh:mm:ss]") \
    X(ApplyChanges, "Apply Changes ?") \
    X(SmallDots, "Small Dots") \
    X(PeriodRange, "Period range") \
    X(ClearButton, "Clea&r") \
    X(BrowseButton, "B&rowse...") \
    X(CustomPrefix, "Custom ") \
    X(DefaultFontSize, "8") \
    X(DefaultFontName, "Arial") \
    X(EditorWidth, "414") \
    X(EditorHeight, "347") \
    X(FunctionAdd, "Add") \
    X(FunctionSubtract, "Subtract") \
    X(FunctionMultiply, "Multiply") \
    X(FunctionDivide, "Divide") \
    X(FunctionHigh, "High") \
    X(FunctionLow, "Low") \
    X(FunctionAverage, "Average") \
    X(FunctionCustom, "y = f(x)") \
    X(FunctionCopy, "Copy") \
    X(GalleryShape, "Shape") \
    X(GalleryBubble, "Bubble") \
    X(ShapeSampleText, "abc") \
    X(ShapeSampleNumber, "123") \
    X(PointerSize, "Pointer size must be greater than zero") \
    X(FunctionPeriod, "Function Period should be >= 0") \
    X(FunctionTooManyPoints, "the period gives too many points") \
    X(Other, "Other") \
    X(ValuesX, "X") \
    X(ValuesY, "Y") \
    X(ValuesPie, "Pie") \
    X(ValuesBar, "Bar") \
    X(ValuesAngle, "Angle") \
    X(ValuesStart, "Start") \
    X(ValuesEnd, "End") \
    X(ValuesNextTask, "NextTask") \
    X(ValuesRadius, "Radius") \
    X(ValuesEndX, "EndX") \
    X(ValuesEndY, "EndY") \
    X(WrongPlotFile, "Wrong *.plot file format") \
    X(SeriesWord, "Series") \
    X(PageOfPages, "Page %d of %d") \
    X(ByteCount, "%d bytes") \
    X(NavFirst, "First") \
    X(NavPrior, "Prior") \
    X(NavNext, "Next") \
    X(NavLast, "Last") \
    X(NavInsert, "Insert") \
    X(NavDelete, "Delete") \
    X(NavEdit, "Edit") \
    X(NavPost, "Post") \
    X(NavCancel, "Cancel") \
    X(ExportAll, "(all)") \
    X(ExportIndex, "Index") \
    X(ExportText, "Text") \
    X(AsBitmap, "as &Bitmap") \
    X(BitmapFilter, "Bitmaps (*.bmp)|*.bmp") \
    X(AsMetafile, "as &Metafile") \
    X(MetafileFilter, "Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf") \
    X(ExportPanelNotSet, "Panel property is not set in Export format") \
    X(PlotFileFilter, "PlotChart files (*.plot)|*.plot") \
    X(SubNormal, "Normal") \
    X(SubNoBorder, "No Border") \
    X(SubDotted, "Dotted") \
    X(SubColors, "Colors") \
    X(SubMarks, "Marks") \
    X(SubStairs, "Stairs") \
    X(SubPoints, "Points") \
    X(SubHeight, "Height") \
    X(SubHollow, "Hollow") \
    X(SubPoint2D, "Point 2D") \
    X(SubTriangle, "Triangle") \
    X(SubStar, "Star") \
    X(SubCircle, "Circle") \
    X(SubDownTriangle, "Down Tri.") \
    X(SubCross, "Cross") \
    X(SubDiamond, "Diamond") \
    X(SubNoLines, "No Lines") \
    X(SubStack100, "Stack 100%") \
    X(SubPyramid, "Pyramid") \
    X(SubEllipse, "Ellipse") \
    X(SubInvPyramid, "Inv. Pyramid") \
    X(SubSides, "Sides") \
    X(SubSideAll, "Side All") \
    X(SubPatterns, "Patterns") \
    X(SubExploded, "Exploded") \
    X(SubShadow, "Shadow") \
    X(SubSemiPie, "Semi Pie") \
    X(SubRectangle, "Rectangle") \
    X(SubVertLine, "Vert.Line") \
    X(SubHorizLine, "Horiz.Line") \
    X(SubLine, "Line") \
    X(SubCube, "Cube") \
    X(SubDiagCross, "Diag.Cross") \
    X(SubGradient, "Gradient") \
    X(SubSelfStacked, "Self Stacked") \
    X(SubDarkBorder, "Dark Border") \
    X(NoTempFolder, "Can not find Temp folder") \
    X(MailError, "Can not email PlotChart. Mapi Error: %d") \
    X(SeriesDeleteBounds, "Series Delete: ValueIndex %d out of bounds (0 to %d).") \
    X(GalleryHorizArea, "Horizontal\rArea") \
    X(DepthAxis, "Depth Axis") \
    X(TestButton, "Test...") \
    X(LegendColorWidth, "Legend Color Width must be > 0%") \
    X(LogarithmicBase, "Axis Logarithmic Base should be >= 2") \
    X(ColorDepth, "16k Color or greater required to get better look") \
    X(ScientificFormat, "#.0 \"x10\" E+0") \
    X(AxisTitle, "Axis Title") \
    X(AxisLabels, "Axis Labels") \
    X(RefreshInterval, "Refresh Interval must be between 0 and 60") \
    X(SeriesParentChart, "Series.ParentChart is not myself!") \
    X(CourierFont, "Courier New") \
    X(EditChartMenu, "E&dit Chart...") \
    X(PrintPreviewMenu, "&Print Preview...") \
    X(PrintPreviewMenu2, "&Print Preview...") \
    X(ExportChartMenu, "E&xport Chart...") \
    X(CustomAxes, "Custom Axes...") \
    X(InvalidEditorClass, "%s: Invalid Editor Class: %s") \
    X(NoEditorDialog, "%s: has no Editor Dialog") \
    X(WizardFinish, "&Finish") \
    X(WizardNext, "&Next >") \
    X(GanttNewVersion, "New Version") \
    X(GanttBanking, "Banking") \
    X(DateTimeWord, "DateTime") \
    X(DefaultPrefix, "Default: ") \
    X(RefreshData, "&Refresh Data") \
    X(NoneItem, "(none)") \
    X(PrivateDeclarations, "{ Private declarations }") \
    X(PublicDeclarations, "{ Public declarations }") \
    X(AboutMenu, "Abo&ut PlotChart...") \
    X(PaletteAdditional, "Additional") \
    X(PaletteDataControls, "Data Controls") \
    X(PaletteQReport, "QReport") \
    X(DatasetWord, "Dataset") \
    X(DatasetLabel, "&Dataset:") \
    X(SingleRecord, "Single Record") \
    X(DataSourceLabel, "&DataSource:") \
    X(Summary, "Summary") \
    X(Business, "Business") \
    X(WizardCaption, "PlotChart Wizard") \
    X(WizardClose, "Are you sure that you want to close the PlotChart Wizard ?") \
    X(FieldMissing, "Field %s does not exist") \
    X(LegendWord, "Legend") \
    X(TitleWord, "Title") \
    X(FooterWord, "Footer") \
    X(PeriodWord, "Period") \
    X(CalculateEvery, "Calculate %s every:") \
    X(InvalidPlotChart, "Invalid Chart in *.plot file") \
    X(EmptyPlotFile, "Empty *.plot file") \
    X(ChartAxes, "Chart Axes") \
    X(ChartAxesHint, "Chart Axes properties and events") \
    X(ChartWalls, "Chart Walls") \
    X(ChartWallsHint, "Chart Walls properties and events") \
    X(ChartTitles, "Chart Titles") \
    X(ChartTitlesHint, "Chart Titles properties and events") \
    X(Chart3D, "Chart 3D") \
    X(Chart3DHint, "Chart 3D properties and events") \
    X(SeriesMenu, "Series...") \
    X(Filled, "Filled") \
    X(NoTempFile, "Can not create Temp file") \
    X(SampleChartAddress, "http://www.example.com/charts/sample.plot") \
    X(NoSeriesSelected, "No Series selected") \
    X(ChartDownloadError, "Error code: %d downloading Chart from URL: %s") \
    X(SeriesDownloadError, "Error code: %d downloading Series data from URL: %s") \
    X(AsJpeg, "as &JPEG") \
    X(JpegFilter, "JPEG files (*.jpg)|*.jpg") \
    X(AsGif, "as &GIF") \
    X(GifFilter, "GIF files (*.gif)|*.gif") \
    X(AsPng, "as &PNG") \
    X(PngFilter, "PNG files (*.png)|*.png") \
    X(AsPcx, "as PC&X") \
    X(PcxFilter, "PCX files (*.pcx)|*.pcx") \
    X(AsVml, "as &VML (HTM)") \
    X(VmlFilter, "VML files (*.htm)|*.htm") \
    X(LanguageMenu, "&Language...") \
    X(SaveChanges, "Do you want to save %s?") \
    X(PropertyWord, "Property") \
    X(ValueWord, "Value") \
    X(Yes, "Yes") \
    X(No, "No") \
    X(ImageItem, "(image)") \
    X(ActiveXRelease, "ActiveX Release 5.0.4.0") \
    X(ImportError, "Cannot import PlotChart from %s") \
    X(ExportMenu, "E&xport...") \
    X(ImportMenu, "&Import...") \
    X(HelpMenu, "&Help...") \
    X(AboutPlotChart, "&About PlotChart...") \
    X(DownloadError, "PlotChart: Error code: %d downloading: %s") \
    X(DataSourceKind, "PlotChart DataSource is not a Series or RecordSet") \
    X(InvalidSeriesType, "Invalid Series type") \
    X(InvalidAxisType, "Invalid Axis type") \
    X(ConfirmDeleteItem, "Are you sure you want to delete %s ?") \
    X(NoPrinter, "No default printer installed.") \
    X(InvalidPicture, "Picture not valid") \
    X(AsPdf, "as &PDF") \
    X(PdfFilter, "PDF files (*.pdf)|*.pdf") \
    X(AsPostScript, "as PostScript") \
    X(PostScriptFilter, "PostScript files (*.eps)|*.eps") \
    X(SelectDatabaseFolder, "Select database folder") \
    X(AliasLabel, "&Alias:") \
    X(ConnectionLabel, "&Connection:")

// The position of each message in ChartMessages. Numbering starts at 0 and follows the list:
// msgLegendFirstValue is 0, msgNoParentChart 1, msgInvalidDataSource 2. kChartMessageCount comes
// after the last entry and so equals the number of messages; it is a size and not a message. An
// entry inserted in the middle moves up the numbers of all entries after it, so code should hold
// on to the names and not to the numbers. The enumeration is unscoped, which lets its values index
// the array without a cast.
enum TChartMessage : int {
// Turns one list entry into one enumerator: X(PageOf, "%s of %s") becomes "msgPageOf,". The text
// is dropped here and used only by the fill routine. The comma belongs to the helper because the
// list itself has no separators between its entries, and it also parts the last message from the
// count below.
#define SX_CHART_MESSAGE_ENUM(name, text) msg##name,
    // The helper is passed by its bare name and is not expanded until the list has put it in place
    // of X, once per entry. A name listed twice would give two equal enumerators and fail to
    // compile, while equal texts are allowed: PrintPreviewMenu and PrintPreviewMenu2 both read
    // "&Print Preview...".
    SX_CHART_MESSAGES(SX_CHART_MESSAGE_ENUM)
#undef SX_CHART_MESSAGE_ENUM
    kChartMessageCount
};

// The extended texts in table order.
#define SX_EXTENDED_TEXTS(X) \
    X(Polar, "Polar") \
    X(Candle, "Candle") \
    X(Volume, "Volume") \
    X(Surface, "Surface") \
    X(Contour, "Contour") \
    X(Bezier, "Bezier") \
    X(Point3D, "Point 3D") \
    X(Radar, "Radar") \
    X(Donut, "Donut") \
    X(Cursor, "Cursor") \
    X(Bar3D, "Bar 3D") \
    X(BigCandle, "Big Candle") \
    X(LinePoint, "Line Point") \
    X(Histogram, "Histogram") \
    X(WaterFall, "Water Fall") \
    X(WindRose, "Wind Rose") \
    X(Clock, "Clock") \
    X(ColorGrid, "Color Grid") \
    X(BoxPlot, "BoxPlot") \
    X(HorizontalBoxPlot, "Horizontal\rBoxPlot") \
    X(BarJoin, "Bar Join") \
    X(Smith, "Smith") \
    X(Pyramid, "Pyramid") \
    X(Map, "Map") \
    X(PolynomialDegree, "Polynomial degree must be between 1 and 20") \
    X(AnswerVectorIndex, "Answer Vector index must be between 1 and %d") \
    X(FittingFailed, "Cannot process fitting") \
    X(PeriodCheck, "Period must be >= 0") \
    X(ExpAverageWeight, "ExpAverage Weight must be between 0 and 1") \
    X(ErrorBar, "Error Bar") \
    X(Error, "Error") \
    X(HighLow, "High-Low") \
    X(Momentum, "Momentum") \
    X(MomentumDivision, "Momentum\rDivision") \
    X(ExponentialAverage, "Exponential\rAverage") \
    X(MovingAverage, "Moving\rAverage") \
    X(ExpMovingAverage, "Exp.Moving\rAverage") \
    X(RSI, "R.S.I.") \
    X(CurveFitting, "Curve Fitting") \
    X(Trend, "Trend") \
    X(ExponentialTrend, "Exponential\rTrend") \
    X(LogarithmicTrend, "Logarithmic\rTrend") \
    X(Cumulative, "Cumulative") \
    X(StandardDeviation, "Standard\rDeviation") \
    X(BollingerBands, "Bollinger\rbands") \
    X(RootMeanSquare, "Root Mean\rSquare") \
    X(MACD, "MACD") \
    X(Stochastic, "Stochastic") \
    X(ADX, "ADX") \
    X(Count, "Count") \
    X(OpenPlotChart, "Open PlotChart...") \
    X(SavePlotChart, "Save PlotChart...") \
    X(PlotChartFiles, "PlotChart files") \
    X(Other, "Other") \
    X(Stats, "Stats") \
    X(SeriesEditorMissing, "Cannot find Series editor Form: %s") \
    X(Date, "Date") \
    X(Open, "Open") \
    X(High, "High") \
    X(Low, "Low") \
    X(Close, "Close") \
    X(Offset, "Offset") \
    X(StdError, "StdError") \
    X(Grid3D, "Grid 3D") \
    X(BezierPoints, "Number of Bezier points should be > 1") \
    X(Normal, "Normal") \
    X(Edit, "Edit") \
    X(Print, "Print") \
    X(Copy, "Copy") \
    X(Save, "Save") \
    X(Tab3D, "3D") \
    X(RotationStatus, "Rotation: %d\u00B0 Elevation: %d\u00B0") \
    X(Rotate, "Rotate") \
    X(OffsetStatus, "Horiz.Offset: %d Vert.Offset: %d") \
    X(Move, "Move") \
    X(ZoomStatus, "Zoom: %d %%") \
    X(Zoom, "Zoom") \
    X(Depth3DStatus, "3D: %d %%") \
    X(Depth, "Depth") \
    X(Chart, "Chart") \
    X(Panel, "Panel") \
    X(DragToRotate, "Drag %s to Rotate") \
    X(DragToMove, "Drag %s to Move") \
    X(DragToZoom, "Drag %s to Zoom") \
    X(DragToResize3D, "Drag %s to resize 3D") \
    X(DragZoomScroll, "Drag Left button to Zoom, Right button to Scroll") \
    X(DragPieSlice, "Drag a Pie Slice to Explode it") \
    X(SliceStatus, "Slice: %d Exploded: %d %%") \
    X(PointCount, "Number of points must be >= 4") \
    X(ColinearPoints, "All colinear data points") \
    X(SimilarPoints, "Similar points - cannot execute") \
    X(TriangleSurf, "Triangle Surf.") \
    X(AllSeries, "All Series") \
    X(EditTool, "Edit") \
    X(Financial, "Financial") \
    X(CursorTool, "Cursor") \
    X(DragMarks, "Drag Marks") \
    X(AxisArrows, "Axis Arrows") \
    X(DrawLine, "Draw Line") \
    X(NearestPoint, "Nearest Point") \
    X(ColorBand, "Color Band") \
    X(ColorLine, "Color Line") \
    X(RotateTool, "Rotate") \
    X(Image, "Image") \
    X(MarkTips, "Mark Tips") \
    X(Annotation, "Annotation") \
    X(DeleteAncestor, "Can not delete ancestor") \
    X(Load, "Load...") \
    X(ChartCaption, "Chart") \
    X(ChartSeries, "Chart Series") \
    X(Menu3D, "&3D") \
    X(Switch2D3D, "Switch 2D / 3D") \
    X(ActiveMenu, "&Active") \
    X(ShowHideSeries, "Show / Hide Series") \
    X(EditChart, "Edit Chart") \
    X(EditMenu, "&Edit...") \
    X(CopyToClipboard, "Copy to Clipboard") \
    X(CopyMenu, "&Copy") \
    X(PrintPreviewChart, "Print preview Chart") \
    X(PrintMenu, "&Print...") \
    X(ShowHideAxes, "Show / Hide Axes") \
    X(AxesMenu, "&Axes") \
    X(ShowHideGrids, "Show / Hide Grids") \
    X(GridsMenu, "&Grids") \
    X(ShowHideLegend, "Show / Hide Legend") \
    X(LegendMenu, "&Legend") \
    X(EditSeries, "Edit Series") \
    X(ShowHideSeriesMarks, "Show / Hide Series Marks") \
    X(MarksMenu, "&Marks") \
    X(SaveChart, "Save Chart") \
    X(SaveMenu, "&Save...") \
    X(Bar, "Bar") \
    X(NoOpen, "No Open") \
    X(NoClose, "No Close") \
    X(NoHigh, "No High") \
    X(NoLow, "No Low") \
    X(ColorRange, "Color Range") \
    X(Wireframe, "Wireframe") \
    X(DotFrame, "Dot Frame") \
    X(Positions, "Positions") \
    X(NoGrid, "No Grid") \
    X(NoPoint, "No Point") \
    X(NoLine, "No Line") \
    X(Labels, "Labels") \
    X(NoCircle, "No Circle") \
    X(Lines, "Lines") \
    X(Border, "Border") \
    X(Resistance, "Resistance") \
    X(Reactance, "Reactance") \
    X(Column, "Column") \
    X(Separator, "Separator") \
    X(Segment, "Segment ") \
    X(Funnel, "Funnel") \
    X(PercentFormat, "0.00 %") \
    X(ExceedsQuota, "Exceeds quota") \
    X(WithinQuota, " within quota") \
    X(BelowQuota, " or more below quota") \
    X(Calendar, "Calendar") \
    X(DeltaPoint, "DeltaPoint") \
    X(ImagePoint, "ImagePoint") \
    X(ImageBar, "ImageBar") \
    X(SeriesTextField, "SeriesText: Field index should be greater than zero.") \
    X(Origin, "Origin") \
    X(Transparency, "Transparency") \
    X(Box, "Box") \
    X(ExtrOut, "ExtrOut") \
    X(MildOut, "MildOut") \
    X(PageNumber, "Page Number") \
    X(TextFile, "Text File") \
    X(DragPoint, "Drag Point") \
    X(OpportunityValues, "OpportunityValues") \
    X(QuoteValues, "QuoteValues") \
    X(Smoothing, "Smoothing") \
    X(CrossPoints, "Cross Points") \
    X(GridTranspose3D, "3D Grid Transpose") \
    X(Compression, "Compression") \
    X(ExtraLegend, "Extra Legend") \
    X(CloseLocationValue, "Close Location\rValue") \
    X(OnBalanceVolume, "On Balance\rVolume") \
    X(CommodityChannelIndex, "Commodity\rChannel Index") \
    X(VolumeOscillator, "Volume\rOscillator") \
    X(SeriesAnimation, "Series Animation") \
    X(PointFigure, "Point & Figure") \
    X(Up, "Up") \
    X(Down, "Down") \
    X(GanttDrag, "Gantt Drag") \
    X(XMLFile, "XML file") \
    X(GridBandTool, "Grid band tool") \
    X(Performance, "Performance") \
    X(Gauge, "Gauge") \
    X(Gauges, "Gauges") \
    X(EndZ, "EndZ") \
    X(Vector3D, "Vector 3D") \
    X(Style3D, "3D") \
    X(Tower, "Tower") \
    X(SingleColor, "Single Color") \
    X(Cover, "Cover") \
    X(Cone, "Cone") \
    X(PieSlices, "Pie Slices")

// The position of each text in ExtendedTexts, counted on its own from 0: xtPolar is 0, xtCandle 1,
// xtVolume 2. The prefix is needed because both enumerations put their names straight into the
// namespace and the lists share some of them: Other and PercentFormat appear in both, and become
// msgOther and xtOther, msgPercentFormat and xtPercentFormat. The same name can therefore stand
// for different texts, as "##0.## %" and "0.00 %" show.
enum TExtendedText : int {
// Joins the prefix to the entry's name, so X(Polar, "Polar") becomes "xtPolar,". As an operand of
// ## the name is taken as written, even if some included header defines a macro of that name. The
// fill routine must join the same prefix, since it finds the entry to assign by this enumerator.
#define SX_EXTENDED_TEXT_ENUM(name, text) xt##name,
    // The fill routine expands this same list, so an entry added to it gets its number, its place
    // in the array and its text together. Nothing else has to be edited, but every file that
    // includes this header must be rebuilt, as the array's size and the later numbers change.
    SX_EXTENDED_TEXTS(SX_EXTENDED_TEXT_ENUM)
#undef SX_EXTENDED_TEXT_ENUM
    kExtendedTextCount
};

// UTF-8; empty until InitChartMessages and after DoneChartMessages.
extern std::array<std::string, kChartMessageCount> ChartMessages;
// Index it with xt names only. The msg names convert to int just as well, so the compiler accepts
// a mix-up, and operator[] does not check the range. The array never grows or moves: filling and
// emptying change the strings in place, so a reference to an entry stays valid and shows its new
// content, whereas a pointer to the characters inside can be left dangling by a new text.
extern std::array<std::string, kExtendedTextCount> ExtendedTexts;

// Assigns every entry of both tables its English text, in table order.
void InitChartMessages();
// Empties every entry of both tables.
void DoneChartMessages();

// An argument of FormatChartText: a whole number or a text.
class TTextArg {
public:
    // Not explicit, so that a call can list plain values, as in {1, 100}. A literal 0 comes here
    // and not to the pointer constructor, because the exact match wins, and is written as "0".
    // bool and char count as integral too: true is written as "1" and 'A' as its character code,
    // so a single letter must be passed as a string. Floating-point values and enumerations do not
    // match and fail to compile. An unsigned 64-bit value above the signed range wraps to a
    // negative number.
    template <std::integral T> TTextArg(T v) : FIsText(false), FNumber(static_cast<int64_t>(v)) {}
    // Needed for literals: going from const char* to std::string and then to TTextArg would take
    // two user-defined conversions, and the language applies only one by itself. A null pointer is
    // turned into an empty text first, since building a std::string from null is undefined. Such
    // an argument still uses up its placeholder: "Delete %s ?" with null gives "Delete  ?".
    TTextArg(const char* s) : FIsText(true), FText(s ? s : "") {}
    // Taken by value and moved into the field: a temporary is not copied, and a named string is
    // copied once and left unchanged. The argument owns its text, so a table entry passed here may
    // be replaced afterwards without changing what this argument writes.
    TTextArg(std::string s) : FIsText(true), FText(std::move(s)) {}
    // The argument written as "%s" or "%d" writes it: numbers in decimal.
    std::string Text() const;

private:
    // Tells Text() which of the two fields below to read. It has no default, so each constructor
    // has to set it, and a new constructor must do the same. The letter in the pattern has no say
    // in it: a text given for "%d" is still written as a text.
    bool FIsText;
    // Wide enough for every signed integer type up to 64 bits. It stays 0 in a text argument,
    // where Text() does not read it, so this 0 never shows up in a message.
    int64_t FNumber = 0;
    // Stays empty in a number argument; the digits are made anew on each call of Text() and are
    // not kept here. An empty text is a valid argument and differs from a number only by FIsText.
    std::string FText;
};

// The pattern with "%s" and "%d" replaced by the arguments in order and "%%"
// by "%". Texts can be replaced at run time, so a pattern never fails: a
// placeholder without an argument, or any other "%", stays as written, and
// an argument of the other kind is written as it is.
std::string FormatChartText(const std::string& pattern, std::initializer_list<TTextArg> args);

// The message's current text, formatted with the arguments.
inline std::string ChartMessage(TChartMessage m, std::initializer_list<TTextArg> args = {}) {
    // The entry is read now and the result is a string of its own, so a later change of the table
    // does not alter it. ChartMessage(msgPercent3D, {1, 100}) gives "3D effect percent must be
    // between 1 and 100". Formatting runs even without arguments: "%%" still shrinks to "%", but
    // placeholders and a lone "%" remain, so msgPercentFormat comes back as "##0.## %". The number
    // must be one of the messages; kChartMessageCount would read past the end of the array.
    return FormatChartText(ChartMessages[m], args);
}

} // namespace sx
