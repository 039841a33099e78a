// The batch through the dispatcher: the files a drop lists, the run with its
// events, numbering, table and stop, and the engine it holds meanwhile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <sstream>

#include "command_harness.h"
#include "vq/test/files.h"
#include "vq/test/temporary_folder.h"

namespace vq::commands::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Reads in binary so the comparisons see the exact bytes and line ends written. A file that cannot
// be opened gives an empty string, since the stream's state is not checked.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Turns paths into the strings the command answers with, so an expected list can be written as
// paths and compared as JSON.
std::vector<std::string> strings(std::initializer_list<fs::path> paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(p.string());
  return out;
}

// Fixture for the listing command. Each test gets its own temporary folder, so the files it
// creates are the only ones a dropped folder can give.
class Listing : public ::testing::Test {
 protected:
  // Goes through ok, so an error answer fails the test and yields a null JSON value rather than an
  // empty list.
  json list(Harness& h, const std::vector<std::string>& paths) {
    return h.ok("lister_lot", json{{"chemins", paths}}.dump());
  }
  vq::test::TemporaryFolder folder;
};

// Nine files go in and three come out: each of the other six breaks one rule, such as a leading
// dot, a "~$" prefix, a name that looks like an earlier output, an extension that is not taken, or
// a place in a subfolder. "notes.PDF" shows that the case of the extension does not matter.
TEST_F(Listing, AFolderGivesItsOwnDocumentsInPathOrder) {
  const fs::path dropped = folder / "dossier";
  fs::create_directories(dropped / "sous-dossier");
  for (const char* name : {"b.pdf", "A.docx", ".cache.pdf", "~$rapport.docx", "rapport-masque.pdf",
                           "rapport-pseudonymise 3.pdf", "notes.PDF", "photo.heic", "sous-dossier/c.pdf"}) {
    vq::test::write_file(dropped / name, "x");
  }
  // A folder whose name ends like a document must not be listed, so the extension alone does not
  // decide.
  fs::create_directory(dropped / "dossier.pdf");
  Harness h(Engine::none);
  EXPECT_EQ(list(h, {dropped.string()}), json(strings({dropped / "A.docx", dropped / "b.pdf", dropped / "notes.PDF"})));
}

TEST_F(Listing, NamedPathsKeepTheirOrderWithAdjacentRepeatsMerged) {
  Harness h(Engine::none);
  const std::string x = (folder / "x.pdf").string();
  const std::string y = (folder / "y.pdf").string();
  // The doubled slash makes a different string but an equal fs::path, because paths compare
  // component by component. In the first list, x and x merge, y stays, x_again follows y and so
  // stays, and the last x merges into x_again. The spelling kept is the first of each run.
  const std::string x_again = folder.path().string() + "//x.pdf";
  const std::string hidden = (folder / ".cache.pdf").string();
  EXPECT_EQ(list(h, {x, x, y, x_again, x}), json({x, y, x_again})) << "equal by components, kept apart when not adjacent";
  EXPECT_EQ(list(h, {(folder / "z.pdf").string(), (folder / "z.heic").string(), (folder / "README").string(), hidden}),
            json({(folder / "z.pdf").string(), hidden}))
      << "a missing z.pdf stays, an unknown extension goes, a file named directly is kept even hidden";
}

// A folder that cannot be listed (a root process reads every folder, so the
// failure is the Env's).
class UnlistableFolder : public pipeline::ForwardingEnv {
 public:
  // Takes the folder by value and moves it in. Calls that are not overridden go on to the default
  // Env, so the rest of the command still works on real files.
  UnlistableFolder(fs::path folder) : ForwardingEnv(pipeline::default_env()), folder_(std::move(folder)) {}
  std::expected<std::vector<fs::path>, std::string> list_folder(const fs::path& folder) override {
    // Only the named folder fails. Another folder in the same command is still read from the disk,
    // which keeps the failure tied to one path.
    if (folder == folder_) return std::unexpected(std::string("Permission denied"));
    return ForwardingEnv::list_folder(folder);
  }

 private:
  fs::path folder_;
};

// The first path would be listed without trouble, yet the answer is an error and not a partial
// list. The Env's own message ends up after the command's prefix.
TEST_F(Listing, AnUnreadableFolderFailsTheWholeCommand) {
  fs::create_directories(folder / "ferme");
  // Declared before the harness, so it is destroyed after it: the ports hold only a plain pointer
  // to this object.
  UnlistableFolder env(folder / "ferme");
  Harness h(Engine::none);
  h.ports.file_access = &env;
  EXPECT_EQ(h.error("lister_lot", json{{"chemins", {(folder / "a.pdf").string(), (folder / "ferme").string()}}}.dump()),
            "Dossier illisible : Permission denied");
}

// Fixture for whole batch runs. The sources are written at the top of the temporary folder and the
// outputs go to "sorties" below it, so a test can count or look up outputs without meeting its own
// sources.
class Batch : public ::testing::Test {
 protected:
  // The command refuses a destination that does not exist, so the folder has to be there before a
  // test runs.
  void SetUp() override { fs::create_directories(out()); }
  // The engine is shared by the whole process, so a recogniser left in place would also serve the
  // tests that follow.
  void TearDown() override { pdf::test::engine().use_recogniser(nullptr); }

  fs::path out() const { return folder / "sorties"; }
  std::string text(std::string_view name, std::string_view content) {
    return write_text(folder.path(), name, content).string();
  }
  // The mode is passed on unchecked so that a test can send a wrong one. "termes" is written even
  // when empty, because the command demands the argument.
  static std::string run_args(const std::vector<std::string>& files, const fs::path& destination,
                              std::string_view mode, const std::vector<std::string>& terms = {}) {
    return json{{"fichiers", files}, {"dossier", destination.string()}, {"mode", mode}, {"termes", terms}}.dump();
  }
  // Parses the payloads in the order they were sent and checks each event's name on the way. The
  // list is read without the ports' lock, so call this once the batch has answered.
  std::vector<json> events(Harness& h) {
    std::vector<json> out;
    for (const auto& [name, payload] : h.ports.events) {
      EXPECT_EQ(name, "lot-progression");
      out.push_back(json::parse(payload));
    }
    return out;
  }
  // Returns a copy taken under the lock, which is released at the end of the statement. The test
  // can then look at the table without holding up a command.
  std::optional<table::Table> output_table(Harness& h) { return *h.state.output_table.lock(); }

  vq::test::TemporaryFolder folder;
};

// A table from earlier work is put in the state first. A refused destination must leave it as it
// was, unlike an empty batch, which clears it.
TEST_F(Batch, DestinationMustBeAFolder) {
  Harness h;
  *h.state.output_table.lock() = table::new_table("avant", {{"[EMAIL_1]", "email", {"a@b.fr"}}});
  const std::string file = text("a.txt", "Contact : jean.zorbec@exemple.fr\n");
  // The first destination exists but is a regular file and the second does not exist. Both get the
  // same message, before any event is sent.
  for (const fs::path& destination : {fs::path(file), folder / "absent"}) {
    EXPECT_EQ(h.error("lancer_lot", run_args({file}, destination, "masquer")), "Le dossier de destination n'existe pas.");
  }
  EXPECT_TRUE(h.ports.events.empty());
  ASSERT_TRUE(output_table(h).has_value());
  EXPECT_EQ(output_table(h)->document, "avant");
}

// An empty list is a run that succeeds, not an error, so it replaces the earlier table with none.
// The answer is compared as raw text, which also fixes the order of its members.
TEST_F(Batch, AnEmptyListSendsNoEventAndClearsTheTable) {
  Harness h;
  *h.state.output_table.lock() = table::new_table("avant", {{"[EMAIL_1]", "email", {"a@b.fr"}}});
  EXPECT_EQ(h.call("lancer_lot", run_args({}, out(), "pseudonymiser")), R"({"items":[],"table":[]})");
  EXPECT_TRUE(h.ports.events.empty());
  EXPECT_FALSE(output_table(h).has_value());
}

// Wrong arguments must stop the command before it sends an event, writes a file or touches the
// table. The seeded table has no entries, but being present is enough to tell it from a cleared
// one.
TEST_F(Batch, ArgumentsAreReadBeforeAnything) {
  Harness h;
  *h.state.output_table.lock() = table::new_table("avant", {});
  const std::string file = text("a.txt", "Contact : jean.zorbec@exemple.fr\n");
  // The mode is matched exactly, so a capital letter is enough to have it refused.
  EXPECT_EQ(h.error("lancer_lot", run_args({file}, out(), "Masquer")),
            "command `lancer_lot`: argument `mode`: expected \"masquer\" or \"pseudonymiser\"");
  // Built by hand because run_args cannot leave out "termes".
  EXPECT_EQ(h.error("lancer_lot", json{{"fichiers", {file}}, {"dossier", out().string()}, {"mode", "masquer"}}.dump()),
            "command `lancer_lot`: missing argument `termes`");
  EXPECT_TRUE(h.ports.events.empty());
  EXPECT_TRUE(fs::is_empty(out()));
  EXPECT_TRUE(output_table(h).has_value());
}

// The list is empty, yet the command still fails: the engine is asked for first, even when no file
// would need it.
TEST_F(Batch, NoEngineAnswersBeforeAnyFile) {
  Harness h(Engine::none);
  EXPECT_EQ(h.error("lancer_lot", run_args({}, out(), "masquer")), "PDFium n'a pas pu être chargé.");
  EXPECT_TRUE(h.ports.events.empty());
}

// Numbers are shared across the batch but given up when a file is refused. File one gives
// jean.zorbec [EMAIL_1]. File two holds marline.quessac, who would come next, but it is refused.
// File three therefore gives paul.vernier [EMAIL_2] and finds jean.zorbec again under [EMAIL_1].
TEST_F(Batch, ARefusedFileUsesNoNumberAndGivesNoEntry) {
  Harness h;
  const std::vector<std::string> files{
      text("un.txt", "Contact : jean.zorbec@exemple.fr\n"),
      // The birth date is ticked, the same date as an ordinary date is not.
      text("deux.txt", "Contact : marline.quessac@exemple.fr\nMonsieur Jean Zorbec, né le 12/03/1980 à Lyon.\n"
                       "Rendez-vous le 12/03/1980 au cabinet.\n"),
      text("trois.txt", "Contact : paul.vernier@exemple.fr et jean.zorbec@exemple.fr\n"),
  };
  const json summary = h.ok("lancer_lot", run_args(files, out(), "pseudonymiser"));
  const json& items = summary.at("items");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].at("status"), "ok");
  EXPECT_EQ(items[1].at("status"), "refuse");
  EXPECT_TRUE(items[1].at("output").is_null());
  EXPECT_TRUE(items[1].at("message").get<std::string>().starts_with(
      "Non écrit : la vérification a trouvé des données encore présentes. « 12/03/1980 »"))
      << items[1].at("message");
  EXPECT_EQ(items[2].at("status"), "ok");
  EXPECT_EQ(summary.at("table"),
            json::parse(R"([{"pseudonym":"[EMAIL_1]","category":"Adresse e-mail","values":["jean.zorbec@exemple.fr"]},)"
                        R"({"pseudonym":"[EMAIL_2]","category":"Adresse e-mail","values":["paul.vernier@exemple.fr"]}])"))
      << "the third file numbers on from the first; the value met twice has one pseudonym, once";
  // Checks the file on disk and not only the table. The address met first in this text carries the
  // higher number, because the other one was already known from file one.
  const std::string third = read_text(out() / "trois-pseudonymise.txt");
  EXPECT_EQ(third, "Contact : [EMAIL_2] et [EMAIL_1]\n");
  EXPECT_FALSE(fs::exists(out() / "deux-pseudonymise.txt"));
  const auto kept = output_table(h);
  ASSERT_TRUE(kept.has_value());
  // The title counts the files asked for, including the refused one, while the entries come only
  // from the files that were written.
  EXPECT_EQ(kept->document, "Lot de 3 document(s)");
  EXPECT_EQ(kept->entries.size(), 2u);

  const auto sent = events(h);
  ASSERT_EQ(sent.size(), 3u);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].at("index"), i);
    EXPECT_EQ(sent[i].at("total"), 3);
    EXPECT_EQ(sent[i].at("item"), items[i]) << "each event carries the file's item, in file order";
  }
}

// One batch, three outcomes: a text with nothing to detect, a path that is no document, and a text
// where only the user's term is found. The error in the middle must not keep the third file from
// being treated.
TEST_F(Batch, ItemsOfEachOutcome) {
  Harness h;
  const std::vector<std::string> files{
      text("rien.txt", "Fait pour servir et valoir ce que de droit.\n"),
      folder.path().string() + "/..",
      text("atelier.txt", "Rendez-vous à l'Atelier Nord demain.\n"),
  };
  const json summary = h.ok("lancer_lot", run_args(files, out(), "masquer", {"  Atelier Nord  ", "   "}));
  const json& items = summary.at("items");
  ASSERT_EQ(items.size(), 3u);
  // The item is compared whole, so a member added, removed or renamed fails here. A file without
  // detections is still written and still counts as "ok", with a message of its own.
  EXPECT_EQ(items[0], json({{"source", files[0]},
                            {"name", "rien.txt"},
                            {"output", (out() / "rien-masque.txt").string()},
                            {"status", "ok"},
                            {"message", "Aucune donnée détectée : copie nettoyée (métadonnées retirées)."},
                            {"detections", 0},
                            {"treated", 0},
                            {"warnings", json::array()}}));
  EXPECT_EQ(items[1].at("name"), "") << "a path ending with .. has no file name";
  EXPECT_EQ(items[1].at("status"), "erreur");
  EXPECT_FALSE(items[1].at("message").get<std::string>().empty());
  EXPECT_EQ(items[1].at("detections"), 0);
  EXPECT_EQ(items[2].at("status"), "ok");
  EXPECT_EQ(items[2].at("treated"), 1) << "the trimmed term is found; the blank one is dropped";
  EXPECT_EQ(read_text(out() / "atelier-masque.txt").find("Atelier"), std::string::npos);
  EXPECT_EQ(summary.at("table"), json::array()) << "masking makes no entry";
  // With no entry to keep, the state holds no table at all rather than an empty one.
  EXPECT_FALSE(output_table(h).has_value());
}

// The destination is a link back to the source folder, so the paths differ as text while the files
// are the same. "acte-masque.txt" is already taken there and the output becomes "acte-masque
// 2.txt". The second source gives "acte-masque-masque.txt", which is free. The answers keep the
// link's spelling.
TEST_F(Batch, AnOutputNeverReplacesAFileEvenThroughALinkToTheSourceFolder) {
  Harness h;
  const std::string source = text("acte.txt", "Contact : jean.zorbec@exemple.fr\n");
  const std::string earlier = text("acte-masque.txt", "le fichier de l'utilisateur\n");
  fs::create_directory_symlink(folder.path(), folder / "lien");
  const json summary = h.ok("lancer_lot", run_args({source, earlier}, folder / "lien", "masquer"));
  EXPECT_EQ(summary.at("items")[0].at("output"), (folder / "lien" / "acte-masque 2.txt").string());
  EXPECT_EQ(read_text(earlier), "le fichier de l'utilisateur\n");
  EXPECT_EQ(read_text(source), "Contact : jean.zorbec@exemple.fr\n");
  EXPECT_EQ(summary.at("items")[1].at("output"), (folder / "lien" / "acte-masque-masque.txt").string());
}

// Shows what a stop leaves behind: the file already done keeps its output and its table entry, and
// the other files are reported without being treated.
TEST_F(Batch, AStopDuringTheFirstFileAnnulsTheRest) {
  Harness h;
  std::vector<std::string> files;
  for (const char* name : {"a", "b", "c", "d", "e"}) {
    files.push_back(text(std::string(name) + ".txt", "Contact : " + std::string(name) + ".zorbec@exemple.fr\n"));
  }
  // Runs on the batch's own thread while the event of file 0 is being emitted, so the stop falls
  // between file 0 and file 1 whatever the timing. The ports call this hook before they take their
  // lock. Capturing h by reference holds because ok waits for the batch to answer.
  h.ports.on_event = [&h](std::string_view, const std::string& payload) {
    if (json::parse(payload).at("index") == 0) {
      EXPECT_TRUE(h.dispatcher.invoke("arreter_lot", Arguments{json::object(), {}}, [](Answer a) {
        EXPECT_EQ(a, "null");
      }));
    }
  };
  const json summary = h.ok("lancer_lot", run_args(files, out(), "pseudonymiser"));
  const json& items = summary.at("items");
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].at("status"), "ok");
  // Annulled files still get an item, with a null output and zero counts, so the answer stays
  // aligned with the list that was sent.
  for (std::size_t i = 1; i < 5; ++i) {
    EXPECT_EQ(items[i], json({{"source", files[i]},
                              {"name", fs::path(files[i]).filename().string()},
                              {"output", nullptr},
                              {"status", "annule"},
                              {"message", "Lot interrompu."},
                              {"detections", 0},
                              {"treated", 0},
                              {"warnings", json::array()}}));
  }
  const auto sent = events(h);
  ASSERT_EQ(sent.size(), 5u);
  // Annulled files send their event too, so a progress display still reaches the total.
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(sent[i].at("index"), i);
    EXPECT_EQ(sent[i].at("total"), 5);
  }
  EXPECT_EQ(summary.at("table").size(), 1u);
  const auto kept = output_table(h);
  ASSERT_TRUE(kept.has_value());
  // The title counts the five files asked for although only one was written.
  EXPECT_EQ(kept->document, "Lot de 5 document(s)");
  EXPECT_EQ(kept->entries, (std::vector<table::Correspondence>{{"[EMAIL_1]", "Adresse e-mail", {"a.zorbec@exemple.fr"}}}));
  // One file in the folder means the annulled files left nothing there, not even a partial output.
  EXPECT_EQ(std::distance(fs::directory_iterator(out()), fs::directory_iterator()), 1);

  // The next batch starts with the flag cleared.
  h.ports.on_event = nullptr;
  h.ports.events.clear();
  // This file was annulled in the run before, so "ok" shows that the earlier stop no longer acts.
  // The hook had to go first, or the event of index 0 would have sent a stop again.
  EXPECT_EQ(h.ok("lancer_lot", run_args({files[1]}, out(), "masquer")).at("items")[0].at("status"), "ok");
}

// Holds the first page it is given until the test lets it go.
class HeldRecogniser : public pdf::TextRecogniser {
 public:
  // Only the first call blocks. It reports that it has entered, then waits, and waiting gives up
  // the mutex so that release can take it. Later calls return at once. The empty result stands for
  // a page on which no text was read.
  std::expected<std::vector<pdf::OcrLine>, std::string> recognise(const pdf::PageImage&) override {
    std::unique_lock lock(mutex_);
    if (!entered_) {
      entered_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
    }
    return std::vector<pdf::OcrLine>{};
  }
  // Waits on a flag and not on the signal alone, so it also returns when the page was entered
  // before this call.
  void wait_entered() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return entered_; });
  }
  // The flag stays set, so a release that comes before the first page lets that page through
  // without waiting.
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool released_ = false;
};

// The recogniser freezes the batch in the middle of a page, which makes "the engine is held" a
// fixed state instead of a race. The test then sorts the commands into those that answer and those
// that wait, lets the page go, and checks how everything ends.
TEST_F(Batch, TheBatchHoldsTheEngineAndTheOtherCommandsStillAnswer) {
  auto recogniser = std::make_shared<HeldRecogniser>();
  pdf::test::engine().use_recogniser(recogniser);
  const fs::path scan = folder / "scan.pdf";
  vq::test::write_file(scan, pdf::test::scanned_page(595, 842, {{"Fait pour servir et valoir.", {60, 700}}}, 18));
  const std::string later = text("note.txt", "Contact : jean.zorbec@exemple.fr\n");
  Harness h;
  const auto page = write_pdf(folder.path(), "page.pdf", {"Contact : jean.zorbec@exemple.fr"});
  // Opened before the batch, while the engine is free. Its id, 1, is what the switch and the page
  // picture below refer to.
  ASSERT_EQ(h.open(page).at("id"), 1);
  auto batch = h.send("lancer_lot", run_args({scan.string(), later, later}, out(), "masquer"));
  // From here on the batch is known to be inside the engine, and what follows rests on that.
  recogniser->wait_entered();

  auto opening = h.send("ouvrir_document", json{{"path", later}}.dump());
  EXPECT_EQ(h.call("activer_document", R"({"id":1})"), "null") << "documents is free";
  EXPECT_EQ(h.ok("lister_lot", json{{"chemins", {later}}}.dump()), json({later}));
  // The picture waits for the engine on the command thread; the stop does
  // not queue behind it.
  auto picture = h.send("rendu_page", R"({"doc":1,"page":0,"largeur":100})");
  EXPECT_EQ(h.call("arreter_lot"), "null");
  // A timeout is the expected result, so a slow machine cannot make this check fail. The 200 ms
  // also cover the two checks after it, which therefore wait 0 ms.
  EXPECT_EQ(opening.wait_for(200ms), std::future_status::timeout) << "the opening waits for the engine";
  EXPECT_EQ(picture.wait_for(0ms), std::future_status::timeout) << "so does the page picture";
  EXPECT_EQ(batch.wait_for(0ms), std::future_status::timeout);

  recogniser->release();
  ASSERT_EQ(batch.wait_for(60s), std::future_status::ready);
  // A future gives its answer only once, so it is kept here before being checked and parsed.
  const Answer answer = batch.get();
  ASSERT_TRUE(answer) << answer.error();
  const json items = json::parse(*answer).at("items");
  EXPECT_EQ(items[0].at("status"), "a_relire") << "the file under way ends normally";
  EXPECT_EQ(items[1].at("status"), "annule");
  EXPECT_EQ(items[2].at("status"), "annule");
  ASSERT_EQ(opening.wait_for(60s), std::future_status::ready);
  EXPECT_TRUE(opening.get().has_value());
  ASSERT_EQ(picture.wait_for(60s), std::future_status::ready);
  const Answer shown = picture.get();
  ASSERT_TRUE(shown) << shown.error();
  EXPECT_TRUE(shown->starts_with("\"data:image/png;base64,")) << shown->substr(0, 40);
}

// Counts calls to tell recognised pages that were kept from pages read again. If one batch takes n
// calls, the second must bring the total to 2n; a kept page would leave it lower.
TEST_F(Batch, ABatchOfScansLeavesNoRecognisedPageBehind) {
  auto recogniser = std::make_shared<pdf::test::ScriptedRecogniser>(std::vector<pdf::OcrLine>{});
  pdf::test::engine().use_recogniser(recogniser);
  const fs::path scan = folder / "scan.pdf";
  vq::test::write_file(scan, pdf::test::scanned_page(595, 842, {{"Fait pour servir et valoir.", {60, 700}}}, 18));
  Harness h;
  ASSERT_TRUE(h.call("lancer_lot", run_args({scan.string()}, out(), "masquer")));
  const int first = recogniser->calls;
  // Without this check, a recogniser that is never called would pass the next comparison as 0 == 2
  // * 0.
  ASSERT_GT(first, 0);
  ASSERT_TRUE(h.call("lancer_lot", run_args({scan.string()}, out(), "masquer")));
  EXPECT_EQ(recogniser->calls, 2 * first) << "the second batch found none of the first's pages kept";
  // An open document keeps its pages: opening reads them once.
  h.open(scan);
  const int opened = recogniser->calls;
  // An empty batch still runs from start to end, and setting the terms then has the open document
  // analysed again. An unchanged count means that its pages were neither dropped by the batch nor
  // read a second time.
  h.call("lancer_lot", run_args({}, out(), "masquer"));
  ASSERT_TRUE(h.call("definir_termes", R"({"terms":[]})"));
  EXPECT_EQ(recogniser->calls, opened) << "pages recognised outside a batch stay";
}

}  // namespace
}  // namespace vq::commands::test
