#include <libexif/exif-data.h>

#include <cstring>
#include <memory>
#include <vector>

#include "image_decoders.h"

namespace vq::image {

int exif_orientation(std::span<const unsigned char> exif) {
  static constexpr unsigned char kHeader[] = {'E', 'x', 'i', 'f', 0, 0};
  // libexif wants the "Exif\0\0" header in front of the TIFF structure; PNG
  // eXIf chunks and some WebP EXIF chunks come without it. The block is
  // metadata, a few kilobytes at most, so giving it a header costs little.
  std::vector<unsigned char> with_header;
  if (exif.size() < sizeof kHeader || std::memcmp(exif.data(), kHeader, sizeof kHeader) != 0) {
    with_header.assign(std::begin(kHeader), std::end(kHeader));
    with_header.insert(with_header.end(), exif.begin(), exif.end());
    exif = with_header;
  }
  if (exif.size() > 0xFFFFFFFFu) return 1;
  std::unique_ptr<ExifData, void (*)(ExifData*)> data(
      exif_data_new_from_data(exif.data(), static_cast<unsigned int>(exif.size())), exif_data_unref);
  if (!data) return 1;
  ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || entry->size < 2) return 1;
  const int value = exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
  return value >= 1 && value <= 8 ? value : 1;
}

}  // namespace vq::image
