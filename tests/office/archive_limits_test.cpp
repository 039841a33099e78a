// Archives built to make a reader inflate far more than they weigh, and a
// document built to make an XML reader expand entities without end: each
// must be refused at once, without the memory it asks for.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <time.h>
#include <zlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "package_fixtures.h"
#include "vq/office/office_document.h"

namespace vq::office {
namespace {

using testing::append_central_directory;
using testing::append_local_entry;
using testing::RawEntry;

// One MiB, the unit in which streams are built and counted.
constexpr std::uint32_t kChunk = 1 << 20;

// A raw deflate stream of `chunks` MiB of zeros, made by repeating the
// compressed form of one MiB: after a full flush each copy stands alone.
struct ZeroStream {
  // The compressed bytes; crc and size below describe the zeros they inflate to.
  std::string data;
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
};

// Compresses one MiB only, then repeats the result `chunks` times and adds the closing block, so a
// gigabyte of zeros costs neither the memory nor the time of compressing it.
ZeroStream zero_stream(std::uint32_t chunks) {
  z_stream z{};
  // Negative window bits ask zlib for raw deflate without header or trailer, the form a ZIP entry
  // holds.
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::vector<unsigned char> zeros(kChunk, 0);
  std::vector<unsigned char> out(64 * 1024);
  const auto run = [&](unsigned char* in, uInt in_size, int flush) {
    std::string produced;
    z.next_in = in;
    z.avail_in = in_size;
    // A full output buffer may mean that more is waiting, so deflate is called again until it
    // leaves room.
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      produced.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
    return produced;
  };
  // A full flush ends on a byte boundary and forgets earlier data, so no copy refers back to what
  // precedes it.
  const std::string one = run(zeros.data(), kChunk, Z_FULL_FLUSH);
  // Finishing without input yields just the end of the stream, which has to come once, after the
  // last copy.
  const std::string end = run(nullptr, 0, Z_FINISH);
  deflateEnd(&z);

  ZeroStream stream;
  stream.data.reserve(one.size() * chunks + end.size());
  const uLong chunk_crc = crc32(0, zeros.data(), kChunk);
  uLong crc = 0;
  for (std::uint32_t i = 0; i < chunks; ++i) {
    stream.data += one;
    // Derives the checksum of the joined zeros from the checksums of both halves and the length of
    // the second, without reading the zeros again.
    crc = i == 0 ? chunk_crc : crc32_combine(crc, chunk_crc, kChunk);
  }
  stream.data += end;
  stream.crc = static_cast<std::uint32_t>(crc);
  // Widened before multiplying: from 4096 chunks on, the product no longer fits 32 bits.
  stream.size = std::uint64_t{chunks} * kChunk;
  return stream;
}

// The declared size is separate from the stream's real size so that an archive can understate what
// it inflates to.
std::vector<std::byte> one_entry_archive(const ZeroStream& stream, std::uint32_t declared_size) {
  RawEntry entry{"word/document.xml", 0, 8, stream.crc, static_cast<std::uint32_t>(stream.data.size()), declared_size};
  std::vector<std::byte> archive;
  // The directory needs the offset of the local entry, so the local entry is written first.
  entry.local_offset = append_local_entry(archive, entry, stream.data);
  append_central_directory(archive, {entry});
  return archive;
}

// Many directory entries that all point at the same compressed block.
std::vector<std::byte> overlapping_archive(const ZeroStream& stream, std::uint32_t count) {
  RawEntry entry{"word/media/zero.bin", 0, 8, stream.crc, static_cast<std::uint32_t>(stream.data.size()),
                 static_cast<std::uint32_t>(stream.size)};
  std::vector<std::byte> archive;
  // The data is written once; the loop below only changes the name, so each directory entry keeps
  // the same location, sizes and checksum.
  append_local_entry(archive, entry, stream.data);
  std::vector<RawEntry> entries;
  for (std::uint32_t i = 0; i < count; ++i) {
    entry.name = "word/media/zero" + std::to_string(i) + ".bin";
    entries.push_back(entry);
  }
  append_central_directory(archive, entries);
  return archive;
}

// On Linux ru_maxrss is in KiB. It is the highest value since the process began and never falls,
// so memory used by earlier tests counts too.
long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The processor time this thread has used: what a refusal costs, whatever
// else the machine is running at the same time.
std::chrono::nanoseconds thread_time() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

TEST(ArchiveLimits, BombsAreRefusedQuicklyAndCheaply) {
  // The real sizes are 1 GiB and, below, 100 MiB; both streams are built before any time is
  // measured.
  const ZeroStream gib = zero_stream(1024);
  ASSERT_LT(gib.data.size(), 2u << 20) << "about 1 MB compressed";
  const ZeroStream hundred_mib = zero_stream(100);

  std::vector<std::byte> many_entries;
  {
    RawEntry tiny{"word/x.bin", 0, 0, 0, 0, 0};
    append_local_entry(many_entries, tiny, "");
    // The directory repeats one empty entry 50,001 times, so the count alone is out of bounds, not
    // the data.
    append_central_directory(many_entries, std::vector<RawEntry>(50'001, tiny));
  }
  struct Case {
    std::vector<std::byte> bytes;
    std::string message;
    const char* why;
  };
  // The first case declares its true size, 0x40000000 = 1073741824, the number in its message. The
  // second declares 4096 bytes, so the excess shows only while inflating. In the third, 30 × 100
  // MiB makes about 3 GB in total.
  const Case cases[] = {
      {one_entry_archive(gib, 0x40000000u),
       "Archive : entr\u00e9e \u00ab word/document.xml \u00bb : taille d\u00e9compress\u00e9e d\u00e9mesur\u00e9e "
       "(1073741824 octets)",
       "one entry of 1 GiB of zeros"},
      {one_entry_archive(gib, 4096),
       "Archive : entr\u00e9e \u00ab word/document.xml \u00bb : donn\u00e9es plus longues que la taille annonc\u00e9e",
       "the same entry declared 4 KiB long: reading stops at what was declared"},
      {overlapping_archive(hundred_mib, 30), "Archive : taille d\u00e9compress\u00e9e totale d\u00e9mesur\u00e9e",
       "thirty directory entries on one block of 100 MiB"},
      {many_entries, "Archive : trop d'entr\u00e9es (50001)", "more entries than any document has"},
  };
  for (const Case& c : cases) {
    // Only the opening is timed, not the building of the archives.
    const auto start = thread_time();
    const auto document = open_office_document(c.bytes, 0);
    const auto elapsed = thread_time() - start;
    ASSERT_FALSE(document.has_value()) << c.why;
    EXPECT_EQ(document.error(), c.message) << c.why;
    EXPECT_LT(elapsed, std::chrono::seconds(1)) << c.why;
  }
  // Checked after all cases because the peak covers them together; 256 * 1024 KiB is 256 MiB.
  EXPECT_LT(peak_kib(), 256 * 1024) << "peak memory far below the gigabytes asked for";
}

TEST(ArchiveLimits, BillionLaughsIsRefusedAtOnce) {
  std::string doctype = "<!DOCTYPE w:document [<!ENTITY lol \"lol\">";
  // Each level names the one before it ten times, so lol9 would expand to 10^9 copies of "lol",
  // about 3 GB of text, from a few hundred bytes.
  for (int i = 1; i <= 9; ++i) {
    doctype += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) doctype += i == 1 ? "&lol;" : "&lol" + std::to_string(i - 1) + ";";
    doctype += "\">";
  }
  doctype += "]>";
  const auto bytes =
      testing::word_package(doctype + "<w:document><w:body><w:p><w:r><w:t>&lol9;</w:t></w:r></w:p></w:body></w:document>");
  const auto start = std::chrono::steady_clock::now();
  const auto document = open_office_document(bytes, 0);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(document.has_value());
  // The message blames the document type declaration itself, so the refusal does not depend on how
  // far the entities would expand.
  EXPECT_EQ(document.error(),
            "word/document.xml : XML illisible (d\u00e9claration de type de document refus\u00e9e)");
  EXPECT_LT(elapsed, std::chrono::milliseconds(250));
}

}  // namespace
}  // namespace vq::office
