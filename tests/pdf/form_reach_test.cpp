// Pages whose forms draw themselves or multiply: refused before the engine
// loads them, with bounded memory, and allocation failures inside the engine
// reported instead of ending the process.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/allocation_guard.h"
#include "raw/form_reach.h"
#include "test_support.h"
#include "vq/pdf/page_image.h"
#include "vq/pdf/pdf_analysis.h"
#include "vq/pdf/pdf_restoring.h"
#include "vq/pdf/redacted_pdf.h"
#include "vq/test/deflate.h"
#include "vq/test/files.h"
#include "vq/test/programs.h"
#include "vq/test/temporary_folder.h"

namespace vq::pdf {
namespace {

using Mode = records::ExportMode;

using test::Bytes;
using vq::test::deflated;

// `dict` is the inside of the dictionary, without its brackets. /Length counts the bytes of `data`
// alone; the line break before "endstream" is not part of it.
std::string stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// `resources` is joined directly to the BBox, so it starts with a space or is empty. When empty,
// the form has no /Resources entry at all, which one of the refused cases relies on.
std::string form(const std::string& resources, const std::string& content) {
  return stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]" + resources, content);
}

// The leading space lets the result follow any other entry. The name is fixed as /X, so the
// content that goes with it has to say "/X Do".
std::string draws(int object) { return " /Resources << /XObject << /X " + std::to_string(object) + " 0 R >> >>"; }

// A catalog, the page tree and `pages` pages, each drawing "/X Do" with X as
// object `first_form` (the objects after the pages), then those forms.
Bytes document(const std::vector<std::string>& forms, int pages = 1, const std::string& page_content = "/X Do") {
  const int first_page = 3;
  // Objects 1 and 2 are the catalog and the tree, then each page takes two: itself and its
  // content. The first form is therefore object 5 with one page and 7 with two, and the object
  // numbers written in the cases must follow this.
  const int first_form = first_page + 2 * pages;
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(first_page + 2 * i) + " 0 R ";
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>"};
  for (int i = 0; i < pages; ++i) {
    // Page i draws form i, so `forms` needs at least as many entries as there are pages; any
    // further forms are reached only through other forms.
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200]" + draws(first_form + i) +
                      " /Contents " + std::to_string(first_page + 2 * i + 1) + " 0 R >>");
    objects.push_back(stream("", page_content));
  }
  for (const std::string& f : forms) objects.push_back(f);
  // The references written above hold only if the objects are numbered from 1 in the order of this
  // list.
  return test::pdf_from_objects(objects);
}

// One page with `resources` and `content`, then `objects` from object 5 on.
Bytes page_document(const std::string& resources, const std::string& content, const std::vector<std::string>& objects) {
  std::vector<std::string> all = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + resources +
                                      " /Contents 4 0 R >>",
                                  stream("", content)};
  all.insert(all.end(), objects.begin(), objects.end());
  return test::pdf_from_objects(all);
}

// `levels` forms from object 5 down, each drawing the next `fan` times; the
// last fills a square.
std::vector<std::string> fan_out(int levels, int fan, bool compressed = false) {
  std::vector<std::string> forms;
  for (int level = 0; level < levels; ++level) {
    // The last form draws no other, which ends the chain; it is left uncompressed even when
    // `compressed` is set.
    if (level == levels - 1) {
      forms.push_back(form("", "0 0 1 1 re f"));
      break;
    }
    std::string content;
    for (int i = 0; i < fan; ++i) content += "/X Do ";
    // The form at `level` is object 5 + level, so it draws 6 + level. Each level multiplies the
    // draws by `fan`: four levels of four make 4 + 16 + 64 = 84 draws between forms, twelve make
    // over five million, from a file of a few small objects.
    forms.push_back(compressed ? stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Filter /FlateDecode" +
                                            draws(6 + level),
                                        deflated(content))
                               : form(draws(6 + level), content));
  }
  return forms;
}

// The document as qpdf rewrites it: objects packed in compressed object
// streams, found through a cross-reference stream, every stream compressed.
Bytes packed_in_object_streams(const Bytes& pdf) {
  const vq::test::TemporaryFolder folder;
  const std::filesystem::path in = folder / "in.pdf";
  const std::filesystem::path out = folder / "out.pdf";
  vq::test::write_file(in, pdf);
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value. These cases need the qpdf program.
  EXPECT_EQ(
      vq::test::run_program({"qpdf", "--object-streams=generate", "--compress-streams=y", in.string(), out.string()}),
      0);
  return vq::test::read_file_bytes(out);
}

// On Linux ru_maxrss is in KiB. It is the peak since the process started and never falls, so the
// difference of two readings shows only growth beyond the earlier peak.
long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The pages drawn here hold no text, so the analysis reads them by OCR: a
// recogniser that finds nothing keeps Tesseract out of it.
class FormReach : public ::testing::Test {
 protected:
  void SetUp() override { test::engine().use_recogniser(std::make_shared<test::ScriptedRecogniser>(std::vector<OcrLine>{})); }
  // The engine is shared by the tests of this process, so the recogniser is taken out again after
  // each one.
  void TearDown() override { test::engine().use_recogniser(nullptr); }
};

// The message counts pages from 1, while render_page_rgb and check_page count from 0.
constexpr std::string_view kRefusedPage1 = "Page 1 : structure de formulaires trop profonde ou récursive";

TEST_F(FormReach, PagesWhoseFormsLoopOrMultiplyAreRefusedBeforeLoading) {
  struct Case {
    const char* why;
    Bytes pdf;
  };
  // With one page the first form is object 5, so draws(5) in the first form is a form drawing
  // itself. The cases differ in how the loop or the fan-out is hidden: by compression, by an
  // escaped name, by the resources it is found through, or by a second object 5.
  const Case cases[] = {
      {"a form that draws itself twice", document({form(draws(5), "/X Do /X Do")})},
      {"two forms that draw each other", document({form(" /Resources << /XObject << /Y 6 0 R >> >>", "/Y Do"),
                                                   form(draws(5), "/X Do")})},
      {"twelve levels, each form drawn four times by the one above", document(fan_out(12, 4))},
      {"the same, its content compressed", document(fan_out(12, 4, true))},
      {"a form without resources of its own draws with the page's, so itself",
       document({form("", "/X Do /X Do")})},
      {"the name written with an escape", document({form(draws(5), "/#58 Do /X Do")})},
      {"a harmless copy of the form after the end of the file, where the cross-reference table does not point",
       [] {
         // The bytes added after the end hold an object 5 that only fills a square. A reading that
         // scans for "5 0 obj" and keeps the last would see no loop, whereas the cross-reference
         // table still leads to the form that draws itself.
         Bytes pdf = document({form(draws(5), "/X Do /X Do")});
         const std::string junk = "5 0 obj\n" + form("", "0 0 1 1 re f") + "\nendobj\n";
         for (const char c : junk) pdf.push_back(static_cast<std::byte>(c));
         return pdf;
       }()},
      {"the same with the objects packed and found through a cross-reference stream", [] {
         Bytes pdf = packed_in_object_streams(document({form(draws(5), "/X Do /X Do")}));
         const std::string junk = "5 0 obj\n" + form("", "0 0 1 1 re f") + "\nendobj\n";
         for (const char c : junk) pdf.push_back(static_cast<std::byte>(c));
         return pdf;
       }()},
      {"a name given twice, the engine keeping the last",
       document({form(" /Resources << /XObject << /X 6 0 R /X 5 0 R >> >>", "/X Do /X Do"), form("", "0 0 1 1 re f")})},
      {"the fan-out packed in object streams", packed_in_object_streams(document(fan_out(12, 4)))},
      {"a name the XObject entry does not hold, taken as any form it names",
       page_document("<< /XObject << /X 5 0 R >> >>", "/Y Do", {form(draws(5), "/X Do /X Do")})},
      {"a form the resources refer to outside any XObject entry",
       page_document("<< /Other 5 0 R >>", "/X Do", {form(draws(5), "/X Do /X Do")})},
      {"a form in a dictionary held apart under another key",
       page_document("<< /Other 6 0 R >>", "/X Do", {form(draws(5), "/X Do /X Do"), "<< /X 5 0 R >>"})},
      {"the XObject entry held apart, an image named before the form",
       page_document("<< /XObject 6 0 R >>", "/X Do",
                     {form(draws(5), "/X Do /X Do"), "<< /I 7 0 R /X 5 0 R >>",
                      stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                             "/BitsPerComponent 8",
                             "\x80")})},
  };
  for (const Case& c : cases) {
    // Read once before the four calls, so the limit at the end covers analysis, redaction,
    // restoring and rendering together.
    const long before = peak_rss_kib();
    auto analysis = analyse_pdf(test::session(), c.pdf, {});
    ASSERT_FALSE(analysis) << c.why;
    EXPECT_EQ(analysis.error(), kRefusedPage1) << c.why;
    auto written = write_redacted_pdf(test::session(), c.pdf, {}, Mode::mask);
    ASSERT_FALSE(written) << c.why;
    EXPECT_EQ(written.error(), kRefusedPage1) << c.why;
    auto restored = restore_pdf(test::session(), c.pdf, {});
    ASSERT_FALSE(restored) << c.why;
    EXPECT_EQ(restored.error(), kRefusedPage1) << c.why;
    auto rendered = render_page_rgb(test::session(), c.pdf, 0, 100);
    ASSERT_FALSE(rendered) << c.why;
    EXPECT_EQ(rendered.error(), kRefusedPage1) << c.why;
    // 100 * 1024 KiB is 100 MiB. A refusal that came only after the forms had been expanded would
    // return the right message and still fail here.
    EXPECT_LT(peak_rss_kib() - before, 100 * 1024) << c.why << ": the page was loaded all the same";
  }
}

TEST_F(FormReach, FormsOfRealDocumentsPass) {
  struct Case {
    const char* why;
    Bytes pdf;
  };
  const Case cases[] = {
      {"three levels of four: 84 draws", document(fan_out(4, 4))},
      {"two forms drawing one shared form is no loop",
       document({form(" /Resources << /XObject << /A 6 0 R /B 7 0 R >> >>", "/A Do /B Do"),
                 form(" /Resources << /XObject << /C 8 0 R >> >>", "/C Do"),
                 form(" /Resources << /XObject << /C 8 0 R >> >>", "/C Do"), form("", "0 0 1 1 re f")})},
      {"a form drawn ten thousand times by the page", [] {
         // Many draws at a single level: ten thousand must pass, so neither repetition as such nor
         // a long content stream may be taken for a loop.
         std::string content;
         for (int i = 0; i < 10'000; ++i) content += "/X Do\n";
         return document({form("", "0 0 1 1 re f")}, 1, content);
       }()},
  };
  for (const Case& c : cases) {
    auto analysis = analyse_pdf(test::session(), c.pdf, {});
    // The streamed part is evaluated only when the assertion fails, so error() is not read on a
    // result that holds a value.
    ASSERT_TRUE(analysis) << c.why << ": " << analysis.error();
    EXPECT_EQ(analysis->pages.size(), 1u) << c.why;
  }
}

TEST_F(FormReach, TheRefusalNamesThePageAndSparesTheOthers) {
  // Two pages take objects 3 to 6, so these forms are 7 and 8. Page 1 draws the plain square, page
  // 2 the form that draws itself.
  const std::vector<std::string> forms = {form("", "0 0 1 1 re f"), form(draws(8), "/X Do /X Do")};
  const Bytes pdf = document(forms, 2);
  // The analysis covers all pages, so one refused page fails the whole document; rendering asks
  // for a single page and fails only for that one.
  auto analysis = analyse_pdf(test::session(), pdf, {});
  ASSERT_FALSE(analysis);
  EXPECT_EQ(analysis.error(), "Page 2 : structure de formulaires trop profonde ou récursive");
  EXPECT_TRUE(render_page_rgb(test::session(), pdf, 0, 100)) << "page 1 draws nothing amiss";
  EXPECT_FALSE(render_page_rgb(test::session(), pdf, 1, 100));
}

TEST_F(FormReach, APageAskedAboutAgainIsAnsweredAsTheFirstTime) {
  // Each load of a page asks about it; a page found to pass is not read again.
  const Bytes pdf = document({form("", "0 0 1 1 re f"), form(draws(8), "/X Do /X Do")}, 2);
  // The name is qualified because inside this test plain FormReach means the fixture, which hides
  // the class under test.
  vq::pdf::FormReach reach(pdf);
  // The first round reads the pages and the later ones ask again, so both answers, the pass and
  // the refusal with its message, have to survive repetition. The document has pages 0 and 1 only,
  // hence the 2 below for a page that is not there.
  for (int round = 1; round <= 3; ++round) {
    EXPECT_TRUE(reach.check_page(0)) << "round " << round;
    const auto refused = reach.check_page(1);
    ASSERT_FALSE(refused) << "round " << round;
    EXPECT_EQ(refused.error(), "Page 2 : structure de formulaires trop profonde ou récursive") << "round " << round;
    EXPECT_TRUE(reach.check_page(2)) << "round " << round << ": a page this reading does not find passes";
  }
}

// Under an address-space limit, a page whose forms stay under the bound but
// need more memory than is left fails with a message; the process lives on.
// Run in a child, so that the limit and what the engine leaks stay there.
TEST_F(FormReach, AnAllocationFailureInTheEngineIsAnError) {
  // Ten levels of four give 4 + 16 + ... + 4^9 = 349,524 draws.
  const Bytes pdf = document(fan_out(10, 4));  // some 350,000 draws, half a gigabyte
  // Obtained before the fork, so the child inherits a started engine and spends its limited memory
  // on the document alone.
  EngineSession& session = test::session();
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    // The first number in statm is the size of the address space in pages. RLIMIT_AS bounds the
    // total, so what is already mapped has to be added: the child gets 192 MiB beyond it, well
    // short of the half gigabyte the page needs.
    const std::uint64_t limit = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) + (std::uint64_t{192} << 20);
    const rlimit bound{limit, limit};
    setrlimit(RLIMIT_AS, &bound);
    auto analysis = analyse_pdf(session, pdf, {});
    // _exit ends the child without running exit handlers or the rest of the tests. The exit status
    // is the only thing it reports: 0 for the expected out-of-memory error, 1 for a pass, 2 for
    // another error.
    _exit(analysis ? 1 : analysis.error() == kOutOfMemory ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit status to read, so this is checked first; it is also
  // how an allocation failure that ends the process would show.
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the analysis passed, 2: another error";
}

}  // namespace
}  // namespace vq::pdf
