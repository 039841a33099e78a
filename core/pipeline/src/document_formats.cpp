/*
 * Holds the format table as compile-time rows and answers questions about it. Small builders fill
 * the rows, so that each one states only what differs within its group, and find_format scans them
 * in order. The naming, refusal and restoring helpers work from such a row, while family_of and
 * is_picture leave the table aside and go by the alternative held in a SourceFormat. The rows and
 * their texts are constants, so a pointer or view handed out here stays valid for the whole run.
 */
#include "document_formats.h"

#include <fmt/core.h>

#include <variant>

namespace vq::pipeline {
namespace {

constexpr std::string_view kSupportedFormats =
    "Formats pris en charge : PDF, Word (.docx, .doc, .rtf, .odt), Excel (.xlsx, .xls, .ods), "
    "PowerPoint (.pptx), texte (.txt, .csv, .md), images (.png, .jpg, .tiff, .webp, .bmp).";

constexpr std::string_view kRestorableFormats = "Formats restaurables : PDF, .docx, .xlsx, .pptx, .txt, .csv, .md.";

// refusal_message fills the placeholder. The pattern already has the dot before it, so the
// extension must come without one.
constexpr std::string_view kSaveAsPresentation =
    "Le format .{} n'est pas encore pris en charge. Enregistrez le document au format .pptx (PowerPoint) puis "
    "ouvrez-le.";
constexpr std::string_view kSaveAsWord =
    "Le format .{} n'est pas encore pris en charge. Enregistrez le document au format .docx (Word) puis ouvrez-le.";
constexpr std::string_view kSaveAsWorkbook =
    "Le format .{} n'est pas encore pris en charge. Enregistrez le document au format .xlsx (Excel) puis ouvrez-le.";
constexpr std::string_view kHeicRefused =
    "Les photos HEIC ne sont pas encore prises en charge. Dans votre logiciel de photos (GIMP par exemple), "
    "exportez-la en JPEG puis ouvrez le fichier JPEG.";

// The empty out_ext keeps the extension: output_extension gives "docm" for a docm file, not
// "docx".
constexpr DocumentFormat office_file(std::string_view extension, std::uint8_t kind, bool batch) {
  return {extension, DocumentFamily::office, kind, {}, Conversion::none, batch, {}, ImageEncoding::none};
}

// The encoding is stated on the row of the output extension. A tif goes out as "png", so its own
// row says none and the png row says png.
constexpr DocumentFormat image_file(std::string_view extension, std::string_view out_ext, ImageEncoding encoding) {
  return {extension, DocumentFamily::image, kNoFileKind, out_ext, Conversion::none, true, {}, encoding};
}

// Kind and out_ext describe the converted package, not the source: a doc is handled as Word (0)
// and goes out as "docx". A conversion other than none also keeps the format out of restoring.
constexpr DocumentFormat word_conversion(std::string_view extension, bool batch) {
  return {extension, DocumentFamily::office, 0, "docx", Conversion::word_package, batch, {}, ImageEncoding::none};
}

constexpr DocumentFormat workbook_conversion(std::string_view extension) {
  return {extension, DocumentFamily::office, 1, "xlsx", Conversion::workbook_package, true, {}, ImageEncoding::none};
}

// The absent family is what makes loading stop before it opens the file. A message may do without
// the placeholder, as kHeicRefused does.
constexpr DocumentFormat refused(std::string_view extension, std::string_view message, bool batch = false) {
  return {extension, std::nullopt, kNoFileKind, {}, Conversion::none, batch, message, ImageEncoding::none};
}

// The Office kinds are the bytes the Office services read: 0 Word, 1 Excel,
// 2 PowerPoint, 3 plain text, 4 delimited table. A batch leaves out the
// formats that are opened one at a time only (web pages, data files, Apple
// bundles).
constexpr DocumentFormat kFormats[] = {
    {"pdf", DocumentFamily::pdf, kNoFileKind, {}, Conversion::none, true, {}, ImageEncoding::none},
    office_file("docx", 0, true),
    office_file("docm", 0, true),
    office_file("xlsx", 1, true),
    office_file("xlsm", 1, true),
    office_file("pptx", 2, true),
    office_file("pptm", 2, true),
    office_file("md", 3, true),
    office_file("txt", 3, true),
    office_file("xml", 3, false),
    office_file("htm", 3, false),
    office_file("json", 3, false),
    office_file("html", 3, false),
    office_file("csv", 4, true),
    office_file("tsv", 4, true),
    word_conversion("doc", true),
    word_conversion("rtf", true),
    word_conversion("odt", true),
    word_conversion("rtfd", false),
    word_conversion("wordml", false),
    word_conversion("webarchive", false),
    workbook_conversion("xls"),
    workbook_conversion("ods"),
    // Only JPEG and PNG outputs keep their source's format.
    image_file("png", {}, ImageEncoding::png),
    image_file("jpg", {}, ImageEncoding::jpeg),
    image_file("jpeg", {}, ImageEncoding::jpeg),
    image_file("tif", "png", ImageEncoding::none),
    image_file("tiff", "png", ImageEncoding::none),
    image_file("webp", "png", ImageEncoding::none),
    image_file("bmp", "png", ImageEncoding::none),
    refused("ppt", kSaveAsPresentation),
    refused("odp", kSaveAsPresentation),
    refused("key", kSaveAsPresentation),
    refused("pages", kSaveAsWord),
    refused("numbers", kSaveAsWorkbook),
    refused("heic", kHeicRefused),
    refused("heif", kHeicRefused),
};

// Gathers the call operators of several lambdas in one object, so that std::visit picks the lambda
// by the type of the alternative.
template <class... Cases>
struct Overloaded : Cases... {
  using Cases::operator()...;
};

}  // namespace

DocumentFamily family_of(const SourceFormat& format) {
  // Without a case for each alternative this does not compile.
  return std::visit(Overloaded{
                        [](const SourceFormat::Pdf&) { return DocumentFamily::pdf; },
                        [](const SourceFormat::Office&) { return DocumentFamily::office; },
                        [](const SourceFormat::Image&) { return DocumentFamily::image; },
                    },
                    format.value);
}

bool is_picture(const SourceFormat& format) { return family_of(format) == DocumentFamily::image; }

std::span<const DocumentFormat> document_formats() { return kFormats; }

// The comparison is exact: "PDF" or ".pdf" finds nothing, so callers lower the extension first.
// The pointer leads into the table and must not be freed.
const DocumentFormat* find_format(std::string_view extension) {
  for (const DocumentFormat& format : kFormats)
    if (format.extension == extension) return &format;
  return nullptr;
}

std::string refusal_message(std::string_view extension) {
  const DocumentFormat* format = find_format(extension);
  // A format that is read has no refusal either, so "pdf" gets the same list as an unknown
  // extension.
  if (format == nullptr || format->refusal.empty()) return std::string(kSupportedFormats);
  // The pattern is known only at run time, hence fmt::runtime. For "odp" the text begins "Le
  // format .odp"; a pattern without a placeholder ignores the argument.
  return fmt::format(fmt::runtime(format->refusal), extension);
}

// Examples: "csv" stays "csv", "webp" gives "png" and "rtf" gives "docx".
std::string_view output_extension(const DocumentFormat& format) {
  return format.out_ext.empty() ? format.extension : format.out_ext;
}

// Pictures pass this test, since they have a family and no conversion; their service has the last
// word. A doc fails on its conversion, a ppt on its absent family.
bool is_restored_by_family(const DocumentFormat& format) {
  return format.family.has_value() && format.conversion == Conversion::none;
}

std::string_view unrestorable_message() { return kRestorableFormats; }

}  // namespace vq::pipeline
