/*
 * Tests the password-sealed file form of a table: round trips, byte layout, refusal of foreign or
 * altered files, and limits on the key derivation costs. The files come from the real seal
 * function, from a hand-built header followed by zeros, or from a Python script that implements
 * the format separately. Tests that need the script exchange files through a temporary folder and
 * are skipped when the interpreter or its modules are absent. A wrong password and altered content
 * must give one and the same message.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>

#include "vq/table/sealed_table.h"
#include "vq/test/files.h"
#include "vq/test/programs.h"
#include "vq/test/temporary_folder.h"

namespace vq::table {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// These texts are compared exactly, so rewording a message means changing it here too. The first
// answers for a bad length, magic or version, the second for costs outside the bounds, the third
// for a failed tag check.
const std::string kNotATable = "Ce fichier n'est pas une table de correspondance Velmorandique.";
const std::string kBadParameters = "Table de correspondance illisible (paramètres invalides).";
const std::string kWrongPassword = "Mot de passe incorrect, ou fichier modifié.";
const std::string kPassword = "cheval-batterie";

// The creation time is fixed, so every call gives the same plaintext and two seals of it can be
// compared.
Table sample_table() {
  Table t;
  t.document = "acte-pseudonymise.pdf";
  t.created = 1760000000;
  t.entries = {{"[PERSONNE_1]", "Nom de personne", {"Jeanne Martin", "J. Martin"}},
               {"[IBAN_1]", "IBAN", {"FR76 3000 6000 0112 3456 7890 189"}}};
  return t;
}

// EXPECT is used because ASSERT needs a function that returns void. After a failed seal the caller
// goes on with an empty file, and the test is already marked as failed.
Bytes seal_or_fail(const Table& table, const std::string& password) {
  auto sealed = seal_table(table, password);
  EXPECT_TRUE(sealed.has_value()) << sealed.error();
  return sealed ? *sealed : Bytes();
}

// Little-endian whatever the host: 1048577 is 0x00100001 and is stored as 01 00 10 00. The file
// must already hold offset + 4 bytes.
void put_u32(Bytes& file, std::size_t offset, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) file[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A header with the given parameters, a zero salt and nonce, then `body` bytes of zeros.
Bytes crafted_file(std::uint32_t memory_kib, std::uint32_t time_cost, std::uint32_t lanes, std::size_t body = 16) {
  // The 48-byte header and the default body of 16 make 64 bytes, the smallest size taken for a
  // table: room for a tag and no ciphertext. The tests expect the zeros to fail as a tag, so such
  // a file gets no further than the wrong password message.
  Bytes file(kTableHeaderSize + body, 0);
  // Seven letters and the version byte. The escape has to end the literal, since a hex escape
  // takes in any hex digits after it.
  std::memcpy(file.data(), "VQTABLE\x01", 8);
  put_u32(file, 8, memory_kib);
  put_u32(file, 12, time_cost);
  put_u32(file, 16, lanes);
  return file;
}

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

// The second table has no entries and a creation time of zero, so emptiness has to survive the
// round trip too.
TEST(SealedTable, SealThenUnsealGivesTheSameTable) {
  for (const Table& t : {sample_table(), Table{1, "vide", 0, {}}}) {
    const Bytes file = seal_or_fail(t, kPassword);
    auto back = unseal_table(file, kPassword);
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, t);
  }
}

// The empty password is too short for sealing, yet opening answers with the common message: the
// length rule is applied when sealing. The last one shows that a trailing space counts, so
// passwords are not trimmed.
TEST(SealedTable, OtherPasswordIsRefusedLikeAModifiedFile) {
  const Bytes file = seal_or_fail(sample_table(), kPassword);
  for (const std::string password : {"cheval-batteriE", "", "cheval-batterie "}) {
    auto back = unseal_table(file, password);
    ASSERT_FALSE(back.has_value()) << "password '" << password << "'";
    EXPECT_EQ(back.error(), kWrongPassword) << "password '" << password << "'";
  }
}

// abcdefgh and éèàç both take eight bytes and must end differently, which a count of bytes could
// not achieve. Accepted passwords are also used to open the file again.
TEST(SealedTable, PasswordLengthCountsCharactersNotBytes) {
  struct Case {
    const char* why;
    std::string password;
    bool accepted;
  } const cases[] = {
      {"seven characters", "abcdefg", false},
      {"eight characters", "abcdefgh", true},
      {"eight accented characters, sixteen bytes", "éèàçùâêî", true},
      {"eight bytes but four characters", "éèàç", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    auto sealed = seal_table(sample_table(), c.password);
    if (!c.accepted) {
      ASSERT_FALSE(sealed.has_value()) << c.why;
      EXPECT_EQ(sealed.error(), "Le mot de passe doit contenir au moins 8 caractères.") << c.why;
      continue;
    }
    ASSERT_TRUE(sealed.has_value()) << c.why << ": " << sealed.error();
    auto back = unseal_table(*sealed, c.password);
    EXPECT_TRUE(back.has_value()) << c.why << ": " << back.error();
  }
}

TEST(SealedTable, HeaderCarriesMagicVersionAndWrittenParameters) {
  const Table t = sample_table();
  const Bytes file = seal_or_fail(t, kPassword);
  // The ciphertext is exactly as long as the JSON, without padding.
  ASSERT_EQ(file.size(), kTableHeaderSize + table_to_json(t).size() + kTableTagSize);
  // Only the first 20 bytes can be compared with fixed text, because random salt and nonce follow.
  // The numbers are little-endian: 65536 is 0x00010000 and reads 00000100 here.
  EXPECT_EQ(hex(std::span(file).first(20)),
            "56515441424c45"  // VQTABLE
            "01"
            "00000100"  // 65536 KiB
            "03000000"  // 3 passes
            "01000000");  // 1 lane
}

// Salt fills bytes 20 to 35, nonce 36 to 47, ciphertext and tag the rest. Both random parts must
// be drawn anew for each seal; if they repeated, equal tables under one password would give equal
// files.
TEST(SealedTable, TwoSealsOfOneTableDifferInSaltNonceAndBody) {
  const Bytes a = seal_or_fail(sample_table(), kPassword);
  const Bytes b = seal_or_fail(sample_table(), kPassword);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_NE(hex(std::span(a).subspan(20, 16)), hex(std::span(b).subspan(20, 16))) << "salt";
  EXPECT_NE(hex(std::span(a).subspan(36, 12)), hex(std::span(b).subspan(36, 12))) << "nonce";
  EXPECT_NE(hex(std::span(a).subspan(48)), hex(std::span(b).subspan(48))) << "ciphertext and tag";
}

TEST(SealedTable, FilesOfAnotherKindAreNotTables) {
  // A complete 64-byte file with acceptable costs, so each case is refused for its one difference.
  // Cut to 63 bytes it is judged no table by length, before any tag check.
  const Bytes good = crafted_file(8, 1, 1);
  struct Case {
    const char* why;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"63 bytes", Bytes(good.begin(), good.end() - 1)},
      {"version byte 2", good},
      {"another magic", good},
  };
  // The copies are altered after construction, which is why the array is not const. Byte 7 is the
  // version and byte 0 the first letter of the magic.
  cases[2].file[7] = 2;
  cases[3].file[0] = 'W';
  for (const Case& c : cases) {
    auto t = unseal_table(c.file, kPassword);
    ASSERT_FALSE(t.has_value()) << c.why;
    EXPECT_EQ(t.error(), kNotATable) << c.why;
  }
}

// The costs are needed to derive the key, so they are used before the tag can vouch for them and
// have to be limited first: 0xFFFFFFFF KiB would ask for about 4 TiB. Rows sit just past a limit,
// such as 17 lanes or 21 passes, while 16 and 20 go through. With 8 KiB and 2 lanes each value is
// within its own bound, but two lanes need 16 KiB, so the refusal comes with the derivation's
// message.
TEST(SealedTable, ParametersAreBoundedBeforeAnyDerivation) {
  struct Case {
    const char* why;
    std::uint32_t memory_kib, time_cost, lanes;
    std::string error;  // a prefix
  } const cases[] = {
      {"no lane", 65536, 3, 0, kBadParameters},
      {"17 lanes", 65536, 3, 17, kBadParameters},
      {"no pass", 65536, 0, 1, kBadParameters},
      {"21 passes", 65536, 21, 1, kBadParameters},
      {"7 KiB", 7, 3, 1, kBadParameters},
      {"1 GiB and 1 KiB", 1048577, 3, 1, kBadParameters},
      {"the largest memory in 32 bits", 0xFFFFFFFF, 3, 1, kBadParameters},
      {"in bounds but under 8 KiB per lane", 8, 1, 2, "Paramètres de chiffrement invalides : "},
      {"smallest accepted, 64-byte file reaches the tag check", 8, 1, 1, kWrongPassword},
      {"16 lanes and 20 passes are accepted", 128, 20, 16, kWrongPassword},
  };
  for (const Case& c : cases) {
    auto t = unseal_table(crafted_file(c.memory_kib, c.time_cost, c.lanes), kPassword);
    ASSERT_FALSE(t.has_value()) << c.why;
    EXPECT_TRUE(t.error().starts_with(c.error)) << c.why << ": " << t.error();
    // The two fixed messages must match whole; the third goes on with a detail, so its beginning
    // is enough.
    if (c.error == kBadParameters || c.error == kWrongPassword) {
      EXPECT_EQ(t.error(), c.error) << c.why;
    }
  }
}

// The masks keep the costs in bounds, otherwise the parameter message would come first: 65536 KiB
// becomes 65537, 3 passes ^ 0x07 gives 4, and 1 lane ^ 0x03 gives 2. A changed cost or salt leads
// to another key; a changed nonce, ciphertext or tag fails the check under the right key.
TEST(SealedTable, AnyChangedByteAfterTheMagicIsAWrongPassword) {
  const Bytes file = seal_or_fail(sample_table(), kPassword);
  const std::size_t n = file.size();
  struct Case {
    const char* why;
    std::size_t offset;
    std::uint8_t xor_mask;
  } const cases[] = {
      {"memory cost, still in bounds", 8, 0x01},
      {"time cost, still in bounds", 12, 0x07},
      {"lanes, still in bounds", 16, 0x03},
      {"first salt byte", 20, 0x80},
      {"last salt byte", 35, 0x01},
      {"first nonce byte", 36, 0x01},
      {"last nonce byte", 47, 0x40},
      {"first ciphertext byte", 48, 0x01},
      {"last ciphertext byte", n - 17, 0x01},
      {"first tag byte", n - 16, 0x01},
      {"last tag byte", n - 1, 0x80},
  };
  for (const Case& c : cases) {
    Bytes changed = file;
    changed[c.offset] ^= c.xor_mask;
    auto t = unseal_table(changed, kPassword);
    ASSERT_FALSE(t.has_value()) << c.why << " (offset " << c.offset << ")";
    EXPECT_EQ(t.error(), kWrongPassword) << c.why << " (offset " << c.offset << ")";
  }
  // Still longer than 64 bytes, so the length check lets it pass; its last 16 bytes are then no
  // longer the tag that was written.
  Bytes truncated(file.begin(), file.end() - 1);
  auto t = unseal_table(truncated, kPassword);
  ASSERT_FALSE(t.has_value());
  EXPECT_EQ(t.error(), kWrongPassword) << "one byte cut off the tag";
}

// Calls the derivation directly, without the bounds applied when a file is opened. 7 KiB therefore
// gives the derivation's own message here, but kBadParameters when it is read from a header. With
// 4 lanes, 16 KiB falls short of the 32 needed.
TEST(SealedTable, KeyDerivationMapsRefusedParameters) {
  const std::array<std::uint8_t, kTableSaltSize> salt{};
  struct Case {
    const char* why;
    std::uint32_t memory_kib, time_cost, lanes;
  } const cases[] = {
      {"no pass", 64, 0, 1},
      {"no lane", 64, 1, 0},
      {"under 8 KiB", 7, 1, 1},
      {"under 8 KiB per lane", 16, 1, 4},
  };
  for (const Case& c : cases) {
    auto key = derive_table_key("mot de passe", salt, c.memory_kib, c.time_cost, c.lanes);
    ASSERT_FALSE(key.has_value()) << c.why;
    EXPECT_TRUE(key.error().starts_with("Paramètres de chiffrement invalides : ")) << c.why << ": " << key.error();
  }
}

// --- Against an independent implementation -------------------------------

using vq::test::TemporaryFolder;
using vq::test::write_file;

// Turns the shared helper's string into the byte vector the tests hand to unseal_table.
Bytes read_file(const fs::path& path) {
  const std::string bytes = vq::test::read_file(path);
  return Bytes(bytes.begin(), bytes.end());
}

// Runs Debian's Python on the helper script, argv only, no shell; its
// standard error is kept in `log`.
vq::test::ProgramRun run_python(std::vector<std::string> args, const fs::path& log) {
  // Interpreter and script go in front, so callers pass just the subcommand and its operands.
  args.insert(args.begin(), {VQ_SYSTEM_PYTHON, std::string(VQ_TABLE_TEST_DIR) + "/independent_seal.py"});
  // With no output file named, the script's standard output goes wherever the test's own goes.
  return vq::test::run_program_keeping(args, {.output = {}, .errors = log});
}

// Exit status by which the script reports an absent Python module; the two must agree on it.
constexpr int kModuleMissing = 3;

// Why the independent implementation cannot run here, or nothing when it can.
std::optional<std::string> independent_implementation_missing(const TemporaryFolder& dir) {
  const std::string setup_hint = " (scripts/setup.sh installs python3-argon2 and python3-cryptography)";
  // Without this test an absent interpreter would give status -1, which is not kModuleMissing, and
  // the tests would fail where they should be skipped.
  if (access(VQ_SYSTEM_PYTHON, X_OK) != 0) return std::string(VQ_SYSTEM_PYTHON " is missing") + setup_hint;
  const auto r = run_python({"check"}, dir / "log");
  if (r.status == kModuleMissing) return r.errors + setup_hint;
  // Any other failure of the check counts as present, which leaves it to run_python_ok to report.
  return std::nullopt;
}

// Runs the helper and expects it to succeed.
void run_python_ok(std::vector<std::string> args, const fs::path& log) {
  // The ASSERT returns from this function alone, so callers must look at HasFatalFailure after
  // each call before they use the files it should have written.
  const auto r = run_python(std::move(args), log);
  ASSERT_EQ(r.status, 0) << "independent implementation failed:\n" << r.errors;
}

// Works in both directions: the script seals with four sets of costs and unseal_table opens each
// file, then the script opens one sealed here. A mistake made alike in seal and unseal would pass
// the round-trip test but not this one. The é in the password shows that both sides feed the same
// bytes to the derivation.
TEST(SealedTable, IndependentImplementationAndOursReadEachOther) {
  TemporaryFolder dir;
  if (const auto missing = independent_implementation_missing(dir)) GTEST_SKIP() << *missing;
  const Table t = sample_table();
  const std::string password = "mot de passe é";
  struct Case {
    const char* why;
    std::uint32_t memory_kib, time_cost, lanes;
  } const cases[] = {
      {"parameters this system writes", 65536, 3, 1},
      {"16 lanes", 128, 1, 16},
      {"4 lanes, memory not a multiple of 4 per lane", 4100, 2, 4},
      {"20 passes", 64, 20, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    write_file(dir / "in.json", table_to_json(t));
    run_python_ok({"seal", password, (dir / "in.json").string(), (dir / "theirs.vqtable").string(),
                std::to_string(c.memory_kib), std::to_string(c.time_cost), std::to_string(c.lanes)},
               dir / "log");
    if (HasFatalFailure()) return;
    auto opened = unseal_table(read_file(dir / "theirs.vqtable"), password);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    EXPECT_EQ(*opened, t);
  }

  const Bytes ours = seal_or_fail(t, password);
  write_file(dir / "ours.vqtable", std::string_view(reinterpret_cast<const char*>(ours.data()), ours.size()));
  run_python_ok({"open", password, (dir / "ours.vqtable").string(), (dir / "out.json").string()}, dir / "log");
  if (HasFatalFailure()) return;
  const Bytes json = read_file(dir / "out.json");
  EXPECT_EQ(std::string(json.begin(), json.end()), table_to_json(t));
}

// seal_table accepts nothing but a Table, so the script has to seal these contents. The tag is
// valid, and the parser's message must come through instead of the wrong password one. In [1,2]
// the 1 is taken as the version, then the 2 stands at column 4 where the document name should be.
TEST(SealedTable, AuthenticPlaintextThatIsNotATableIsReported) {
  TemporaryFolder dir;
  if (const auto missing = independent_implementation_missing(dir)) GTEST_SKIP() << *missing;
  struct Case {
    const char* why;
    std::string json;
    std::string error;
  } const cases[] = {
      {"empty plaintext, the smallest file", "",
       "Table de correspondance illisible : EOF while parsing a value at line 1 column 0"},
      {"array that is not a table", "[1,2]",
       "Table de correspondance illisible : invalid type: number, expected a string at line 1 column 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    write_file(dir / "in.json", c.json);
    run_python_ok({"seal", kPassword, (dir / "in.json").string(), (dir / "f.vqtable").string(), "64", "1", "1"},
               dir / "log");
    if (HasFatalFailure()) return;
    const Bytes file = read_file(dir / "f.vqtable");
    // Header and tag take 64 bytes, so the empty plaintext gives 64 and [1,2] gives 69.
    EXPECT_EQ(file.size(), 64 + c.json.size());
    auto t = unseal_table(file, kPassword);
    ASSERT_FALSE(t.has_value());
    EXPECT_EQ(t.error(), c.error);
  }
}

}  // namespace
}  // namespace vq::table
