// The PDFium functions this library binds, as X-macro lists, with our own
// declarations of the types they take (written from PDFium's public API
// documentation). Kept apart from the call wrappers so that a stand-in library
// for the loader's tests can be generated from the same list.
//
// Requires: each list entry is X(name, return type, (parameter types)).
#pragma once

#include <cstddef>

namespace vq::pdf::fpdf {

// Opaque handles: PDFium only ever hands out pointers to its own structures.
struct Document_;
// Declared but given no body here, so a PAGE can be passed around but not dereferenced, measured
// or deleted. A tag of its own for each handle also makes the pointers incompatible: a TEXTPAGE
// given where a PAGE is due fails to compile, which void* would let through.
struct Page_;
// Made from a loaded page by FPDFText_LoadPage and freed by FPDFText_ClosePage, not by
// FPDF_ClosePage. The character indexes taken by the FPDFText_ calls run from 0 to
// FPDFText_CountChars - 1.
struct TextPage_;
// Bitmaps from FPDFBitmap_CreateEx, FPDFImageObj_GetBitmap and FPDFImageObj_GetRenderedBitmap
// belong to the caller and need FPDFBitmap_Destroy. Where CreateEx was given a buffer, destroying
// the bitmap leaves that memory to whoever allocated it.
struct Bitmap_;
// One type stands for text, path, image, shading and form objects alike, so the compiler cannot
// tell them apart: ask FPDFPageObj_GetType before calling a function meant for one kind. Pointers
// from FPDFPage_GetObject still belong to the page and must not be destroyed.
struct PageObject_;
// Ownership depends on the source: a font from FPDFText_LoadFont or FPDFText_LoadStandardFont must
// be closed with FPDFFont_Close, whereas the one FPDFTextObj_GetFont returns stays with its text
// object and must not go into a FontHandle.
struct Font_;
// Tied to one document and to the FormFillInfo it was made with: PDFium keeps the pointer to that
// structure, so the structure must outlive the handle, and the handle must be released before the
// document is closed.
struct Form_;
using DOCUMENT = Document_*;
using PAGE = Page_*;
using TEXTPAGE = TextPage_*;
using BITMAP = Bitmap_*;
using PAGEOBJECT = PageObject_*;
using FONT = Font_*;
using FORMHANDLE = Form_*;
using BOOL = int;
using DWORD = unsigned long;
using WIDESTRING = const unsigned short*;

// A reference to an annotation, to be closed after use; closing it leaves the annotation on the
// page. FPDFPage_RemoveAnnot deletes by index and shifts those after it: with 2 removed, the
// former 3 becomes 2, so a loop that removes should run from the last index down.
struct Annotation_;
using ANNOTATION = Annotation_*;
// Belongs to the page object that carries it: the list below has no call to free one, and the
// pointer must not be used once that object is destroyed or the mark removed.
struct PageObjectMark_;
using PAGEOBJECTMARK = PageObjectMark_*;

// FPDFText_GetLooseCharBox fills this in page units, where y grows upwards, so the height is top -
// bottom. A box 10 wide and 12 high standing at (100, 700) reads left 100, top 712, right 110,
// bottom 700.
struct RectF {
  // PDFium writes by position in memory, so this order is part of the binary interface; swapping
  // two fields would compile and give wrong boxes. FPDFPageObj_GetBounds differs: its four
  // pointers go left, bottom, right, top.
  float left, top, right, bottom;
};

// FS_QUADPOINTSF: the four corners of a possibly rotated box.
struct QuadPoints {
  // Four x, y pairs in PDFium's own order. They bound a turned object more tightly than an upright
  // rectangle can: a square of side 10 turned by 45 degrees covers 100 square units, its upright
  // box about 14.1 by 14.1, or 200. For an upright box, take the least and greatest x and y.
  float x1, y1, x2, y2, x3, y3, x4, y4;
};

// A PDF transformation: x' = a*x + c*y + e and y' = b*x + d*y + f. With {2, 0, 0, 3, 10, 20}, the
// point (1, 1) goes to (12, 23). A quarter turn anticlockwise is {0, 1, -1, 0, 0, 0}, which takes
// (1, 0) to (0, 1).
struct Matrix {
  // Without initialisers a plain local holds indeterminate values until a call fills it, so check
  // the BOOL result before reading. Value-initialising gives all zeros, which squeezes everything
  // onto one point; the identity is {1, 0, 0, 1, 0, 0}.
  float a, b, c, d, e, f;
};

// The form-fill environment's callback table. Version 1 reads the fifteen
// callbacks and the JavaScript platform pointer; every callback we leave
// null, which PDFium checks before each use. The padding keeps later fields
// zero should a build read past version 1.
struct FormFillInfo {
  // Must stay the first member: PDFium reads it to learn which of the following fields it may use.
  int version = 1;
  // Untyped slots do because none is filled here; what counts is their number and size. With
  // 8-byte pointers they start at offset 8, after the int and its alignment gap, and take 120
  // bytes, which puts js_platform at 128. One slot more or less would shift every field behind
  // them.
  void* callbacks[15] = {};
  // Left null, it also keeps a PDFium built with JavaScript support from running the document's
  // scripts.
  void* js_platform = nullptr;
  // 32 pointers, 256 zero bytes where pointers take 8.
  void* padding[32] = {};
};

// FPDF_FILEWRITE: PDFium calls write_block for each piece of the saved file.
struct FileWrite {
  // The interface version PDFium expects; it comes first, as in PDFium's own structure.
  int version = 1;
  // Must be set before the save. PDFium passes back as self the very pointer given to
  // FPDF_SaveAsCopy, so a structure derived from this one can cast it to reach its own output
  // buffer. The bytes at data are valid during the call alone and have to be copied; size counts
  // bytes. Return non-zero to go on, 0 to make the save fail.
  int (*write_block)(FileWrite* self, const void* data, unsigned long size) = nullptr;
};

// FPDF_IMAGEOBJ_METADATA.
struct ImageMetadata {
  // Pixels stored in the image, whatever size it is drawn at on the page.
  unsigned int width = 0;
  unsigned int height = 0;
  // Stored pixels per inch as drawn, hence dependent on the placement: 600 pixels across 144
  // points, which is 2 inches, give 300.
  float horizontal_dpi = 0;
  // Kept apart from the horizontal value since an image may be stretched in one direction: 600
  // pixels over 72 points give 600 here.
  float vertical_dpi = 0;
  // Counts all components together: 24 for RGB with 8 bits each, 1 for a black and white image.
  unsigned int bits_per_pixel = 0;
  int colorspace = 0;  // FPDF_COLORSPACE_*
  // -1 stands for no marked content, because 0 is a valid identifier.
  int marked_content_id = -1;
};
// Equal to the default of ImageMetadata::colorspace, so a structure that was not filled reads the
// same; the result of FPDFImageObj_GetImageMetadata tells the two apart.
inline constexpr int kColorSpaceUnknown = 0;  // FPDF_COLORSPACE_UNKNOWN: a stencil has none

// The codes are unsigned long to match FPDF_GetLastError and the switch in engine_error_text. That
// switch has no case for 0, which therefore reads as an unknown error: ask for the text after a
// failure, not to test for one.
inline constexpr unsigned long kErrSuccess = 0;
inline constexpr unsigned long kErrUnknown = 1;
inline constexpr unsigned long kErrFile = 2;
// The bytes are not a PDF or are too damaged to open.
inline constexpr unsigned long kErrFormat = 3;
// Covers a wrong password as well as a missing one.
inline constexpr unsigned long kErrPassword = 4;
// The encryption scheme itself is unsupported, so no password would help, unlike kErrPassword.
inline constexpr unsigned long kErrSecurity = 5;
// Page editing passes this constant straight to engine_error_text when FPDF_LoadPage returns null,
// without asking PDFium for its last error.
inline constexpr unsigned long kErrPage = 6;

// FPDF_PAGEOBJ_TEXT, _PATH, _IMAGE and _FORM: what FPDFPageObj_GetType answers.
inline constexpr int kTextObject = 1;
inline constexpr int kPathObject = 2;
// FPDFImageObj_GetBitmap gives the pixels without the image's mask or matrix,
// FPDFImageObj_GetRenderedBitmap with both applied.
inline constexpr int kImageObject = 3;
// A gradient painted as an object of its own. The list binds no call specific to it, so the
// general FPDFPageObj_ functions are what is left to handle one.
inline constexpr int kShadingObject = 4;
// A form XObject, a container unrelated to fillable fields and FORMHANDLE. FPDFPage_CountObjects
// counts it as one; its contents are reached through FPDFFormObj_CountObjects and
// FPDFFormObj_GetObject, and may hold further forms, so a full walk has to recurse. Objects inside
// are placed in the form's own space: combine their matrix with the form's to get page positions.
inline constexpr int kFormObject = 5;

// A format code, not a size: pixels take 4 bytes, blue, green, red and one unused. Rows are
// FPDFBitmap_GetStride bytes apart, so with a stride of 400 the pixel at x 5, y 2 starts at 2 *
// 400 + 5 * 4 = 820.
inline constexpr int kBitmapBGRx = 3;
// Same layout with alpha in the fourth byte. FPDFBitmap_FillRect replaces the colour and alpha
// instead of blending; 0xFFFFFFFF lays down opaque white.
inline constexpr int kBitmapBGRA = 4;
// The render flags are single bits to be joined with |: this one and the next give 0x11. Without
// this bit annotations are left out of the page image; form fields are drawn by FPDF_FFLDraw,
// after the page.
inline constexpr int kRenderAnnotations = 0x01;
// Writes red first and blue third. The bitmap's format code does not change, so whoever reads the
// buffer must know the flag was set: pure red has its 255 in byte 0 instead of byte 2.
inline constexpr int kRenderReverseByteOrder = 0x10;
// The answer of FPDF_GetFormType for a document without a form. Several other values exist, for
// AcroForm and the XFA kinds, so test for a form by comparing with this one.
inline constexpr int kFormTypeNone = 0;

}  // namespace vq::pdf::fpdf

// Every PDFium function the system calls, with its declared type, grouped by
// the part of the API it belongs to. The loader resolves all of them, so a
// library lacking any is refused. FPDFText_SetPositions only exists in recent
// builds; requiring it keeps out the old builds where FPDFText_GetMatrix and
// FPDFTextObj_GetFontSize had other signatures.
#define VQ_PDFIUM_FUNCTIONS(X) \
  /* Library */                                                                                                \
  X(FPDF_InitLibrary, void, ())                                                                                \
  X(FPDF_DestroyLibrary, void, ())                                                                             \
  X(FPDF_GetLastError, unsigned long, ())                                                                      \
  /* Documents */                                                                                              \
  X(FPDF_LoadMemDocument, DOCUMENT, (const void*, int, const char*))                                           \
  X(FPDF_LoadMemDocument64, DOCUMENT, (const void*, std::size_t, const char*))                                 \
  X(FPDF_CreateNewDocument, DOCUMENT, ())                                                                      \
  X(FPDF_CloseDocument, void, (DOCUMENT))                                                                      \
  X(FPDF_GetPageCount, int, (DOCUMENT))                                                                        \
  X(FPDF_ImportPages, BOOL, (DOCUMENT, DOCUMENT, const char*, int))                                            \
  X(FPDF_ImportPagesByIndex, BOOL, (DOCUMENT, DOCUMENT, const int*, unsigned long, int))                       \
  X(FPDF_SaveAsCopy, BOOL, (DOCUMENT, FileWrite*, DWORD))                                                      \
  /* Forms */                                                                                                  \
  X(FPDF_GetFormType, int, (DOCUMENT))                                                                         \
  X(FPDFDOC_InitFormFillEnvironment, FORMHANDLE, (DOCUMENT, FormFillInfo*))                                    \
  X(FPDFDOC_ExitFormFillEnvironment, void, (FORMHANDLE))                                                       \
  X(FPDF_FFLDraw, void, (FORMHANDLE, BITMAP, PAGE, int, int, int, int, int, int))                              \
  /* Pages */                                                                                                  \
  X(FPDF_LoadPage, PAGE, (DOCUMENT, int))                                                                      \
  X(FPDF_ClosePage, void, (PAGE))                                                                              \
  X(FPDF_GetPageWidthF, float, (PAGE))                                                                         \
  X(FPDF_GetPageHeightF, float, (PAGE))                                                                        \
  X(FPDFPage_New, PAGE, (DOCUMENT, int, double, double))                                                       \
  X(FPDFPage_SetRotation, void, (PAGE, int))                                                                   \
  X(FPDFPage_GetRotation, int, (PAGE))                                                                         \
  X(FPDFPage_SetMediaBox, void, (PAGE, float, float, float, float))                                            \
  X(FPDFPage_CountObjects, int, (PAGE))                                                                        \
  X(FPDFPage_GetObject, PAGEOBJECT, (PAGE, int))                                                               \
  /* Recent builds return a success flag, older ones nothing: declared without one. */                         \
  X(FPDFPage_InsertObject, void, (PAGE, PAGEOBJECT))                                                           \
  X(FPDFPage_InsertObjectAtIndex, BOOL, (PAGE, PAGEOBJECT, std::size_t))                                       \
  X(FPDFPage_RemoveObject, BOOL, (PAGE, PAGEOBJECT))                                                           \
  X(FPDFPage_GenerateContent, BOOL, (PAGE))                                                                    \
  /* Annotations */                                                                                            \
  X(FPDFPage_GetAnnotCount, int, (PAGE))                                                                       \
  X(FPDFPage_GetAnnot, ANNOTATION, (PAGE, int))                                                                \
  X(FPDFPage_GetAnnotIndex, int, (PAGE, ANNOTATION))                                                           \
  X(FPDFPage_CloseAnnot, void, (ANNOTATION))                                                                   \
  X(FPDFPage_RemoveAnnot, BOOL, (PAGE, int))                                                                   \
  X(FPDFAnnot_GetSubtype, int, (ANNOTATION))                                                                   \
  X(FPDFAnnot_GetFormFieldType, int, (FORMHANDLE, ANNOTATION))                                                 \
  /* Page objects */                                                                                           \
  X(FPDFPageObj_Destroy, void, (PAGEOBJECT))                                                                   \
  X(FPDFPageObj_GetType, int, (PAGEOBJECT))                                                                    \
  X(FPDFPageObj_Transform, void, (PAGEOBJECT, double, double, double, double, double, double))                 \
  X(FPDFPageObj_GetMatrix, BOOL, (PAGEOBJECT, Matrix*))                                                        \
  X(FPDFPageObj_SetMatrix, BOOL, (PAGEOBJECT, const Matrix*))                                                  \
  X(FPDFPageObj_GetBounds, BOOL, (PAGEOBJECT, float*, float*, float*, float*))                                 \
  X(FPDFPageObj_GetRotatedBounds, BOOL, (PAGEOBJECT, QuadPoints*))                                             \
  X(FPDFPageObj_GetFillColor, BOOL, (PAGEOBJECT, unsigned int*, unsigned int*, unsigned int*, unsigned int*))  \
  X(FPDFPageObj_HasTransparency, BOOL, (PAGEOBJECT))                                                          \
  X(FPDFPageObj_SetFillColor, BOOL, (PAGEOBJECT, unsigned int, unsigned int, unsigned int, unsigned int))      \
  X(FPDFFormObj_CountObjects, int, (PAGEOBJECT))                                                               \
  X(FPDFFormObj_GetObject, PAGEOBJECT, (PAGEOBJECT, unsigned long))                                            \
  X(FPDFFormObj_RemoveObject, BOOL, (PAGEOBJECT, PAGEOBJECT))                                                  \
  /* Paths */                                                                                                  \
  X(FPDFPageObj_CreateNewPath, PAGEOBJECT, (float, float))                                                     \
  X(FPDFPath_MoveTo, BOOL, (PAGEOBJECT, float, float))                                                         \
  X(FPDFPath_LineTo, BOOL, (PAGEOBJECT, float, float))                                                         \
  X(FPDFPath_Close, BOOL, (PAGEOBJECT))                                                                        \
  X(FPDFPath_SetDrawMode, BOOL, (PAGEOBJECT, int, BOOL))                                                       \
  /* Images */                                                                                                 \
  X(FPDFPageObj_NewImageObj, PAGEOBJECT, (DOCUMENT))                                                           \
  X(FPDFImageObj_SetBitmap, BOOL, (PAGE*, int, PAGEOBJECT, BITMAP))                                            \
  X(FPDFImageObj_GetBitmap, BITMAP, (PAGEOBJECT))                                                              \
  X(FPDFImageObj_GetRenderedBitmap, BITMAP, (DOCUMENT, PAGE, PAGEOBJECT))                                      \
  X(FPDFImageObj_GetImageMetadata, BOOL, (PAGEOBJECT, PAGE, ImageMetadata*))                                   \
  /* Text objects */                                                                                           \
  X(FPDFText_LoadStandardFont, FONT, (DOCUMENT, const char*))                                                  \
  X(FPDFFont_Close, void, (FONT))                                                                              \
  X(FPDFText_LoadFont, FONT, (DOCUMENT, const unsigned char*, unsigned int, int, BOOL))                        \
  X(FPDFTextObj_GetFont, FONT, (PAGEOBJECT))                                                                   \
  X(FPDFFont_GetIsEmbedded, int, (FONT))                                                                       \
  X(FPDFFont_GetFontData, BOOL, (FONT, unsigned char*, std::size_t, std::size_t*))                             \
  X(FPDFPageObj_CreateTextObj, PAGEOBJECT, (DOCUMENT, FONT, float))                                            \
  X(FPDFText_SetText, BOOL, (PAGEOBJECT, WIDESTRING))                                                          \
  X(FPDFText_SetPositions, BOOL, (PAGEOBJECT, const float*, std::size_t))                                      \
  X(FPDFTextObj_GetFontSize, BOOL, (PAGEOBJECT, float*))                                                       \
  X(FPDFTextObj_GetText, unsigned long, (PAGEOBJECT, TEXTPAGE, unsigned short*, unsigned long))                \
  X(FPDFTextObj_GetTextRenderMode, int, (PAGEOBJECT))                                                          \
  X(FPDFTextObj_SetTextRenderMode, BOOL, (PAGEOBJECT, int))                                                    \
  /* Marked content */                                                                                         \
  X(FPDFPageObj_CountMarks, int, (PAGEOBJECT))                                                                 \
  X(FPDFPageObj_GetMark, PAGEOBJECTMARK, (PAGEOBJECT, unsigned long))                                          \
  X(FPDFPageObjMark_GetParamStringValue, BOOL,                                                                 \
    (PAGEOBJECTMARK, const char*, unsigned short*, unsigned long, unsigned long*))                             \
  X(FPDFPageObjMark_RemoveParam, BOOL, (PAGEOBJECT, PAGEOBJECTMARK, const char*))                              \
  /* Text layer */                                                                                             \
  X(FPDFText_LoadPage, TEXTPAGE, (PAGE))                                                                       \
  X(FPDFText_ClosePage, void, (TEXTPAGE))                                                                      \
  X(FPDFText_CountChars, int, (TEXTPAGE))                                                                      \
  X(FPDFText_GetUnicode, unsigned int, (TEXTPAGE, int))                                                        \
  X(FPDFText_IsGenerated, int, (TEXTPAGE, int))                                                                \
  X(FPDFText_GetLooseCharBox, BOOL, (TEXTPAGE, int, RectF*))                                                   \
  X(FPDFText_GetCharOrigin, BOOL, (TEXTPAGE, int, double*, double*))                                           \
  X(FPDFText_GetFontInfo, unsigned long, (TEXTPAGE, int, void*, unsigned long, int*))                          \
  X(FPDFText_GetFontWeight, int, (TEXTPAGE, int))                                                              \
  X(FPDFText_GetFontSize, double, (TEXTPAGE, int))                                                             \
  X(FPDFText_GetMatrix, BOOL, (TEXTPAGE, int, Matrix*))                                                        \
  X(FPDFText_GetCharAngle, float, (TEXTPAGE, int))                                                             \
  X(FPDFText_GetTextObject, PAGEOBJECT, (TEXTPAGE, int))                                                       \
  X(FPDFText_GetBoundedText, int, (TEXTPAGE, double, double, double, double, unsigned short*, int))            \
  /* Bitmaps and rendering */                                                                                  \
  X(FPDFBitmap_CreateEx, BITMAP, (int, int, int, void*, int))                                                  \
  X(FPDFBitmap_Destroy, void, (BITMAP))                                                                        \
  X(FPDFBitmap_FillRect, BOOL, (BITMAP, int, int, int, int, DWORD))                                            \
  X(FPDFBitmap_GetBuffer, void*, (BITMAP))                                                                     \
  X(FPDFBitmap_GetWidth, int, (BITMAP))                                                                        \
  X(FPDFBitmap_GetHeight, int, (BITMAP))                                                                       \
  X(FPDFBitmap_GetStride, int, (BITMAP))                                                                       \
  X(FPDFBitmap_GetFormat, int, (BITMAP))                                                                       \
  X(FPDF_RenderPageBitmap, void, (BITMAP, PAGE, int, int, int, int, int, int))
