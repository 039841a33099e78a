// Arguments as the commands read them: refused without any work, or read as
// their kind says. Numbers come from the token itself, never through a
// conversion that would turn 1.0 into 1 or wrap -1.
#include <gtest/gtest.h>

#include "arguments.h"
#include "command_harness.h"
#include "vq/test/temporary_folder.h"

namespace vq::commands::test {
namespace {

// Each bad call must return its exact message and leave the open documents, the current one and
// the last id given as they were.
TEST(CommandArguments, RefusedByTheCommandsChangingNothing) {
  vq::test::TemporaryFolder folder;
  Harness h;
  const auto text = write_text(folder.path(), "note.txt", "Bonjour.\n");
  // This document gets id 1, so the cases that name id 1 point at a real document: a reader that
  // accepted the repeated key of `fermer_document` would close it, and the check of the ids would
  // notice.
  h.open(text);
  // 1.0 and 1e0 equal an integer but are refused for how they are written. 4294967296 is 2^32, one
  // past the largest u32, and would wrap to 0. A repeated key is refused even when both values are
  // the same. Arguments that are no object at all, such as [1] or 1, count as holding no `id`.
  struct Case {
    const char* command;
    const char* arguments;
    const char* error;
  } cases[] = {
      {"activer_document", "{}", "command `activer_document`: missing argument `id`"},
      {"activer_document", R"({"id":"1"})", "command `activer_document`: argument `id`: expected u32"},
      {"activer_document", R"({"id":1.0})", "command `activer_document`: argument `id`: expected u32"},
      {"activer_document", R"({"id":1e0})", "command `activer_document`: argument `id`: expected u32"},
      {"activer_document", R"({"id":-1})", "command `activer_document`: argument `id`: expected u32"},
      {"activer_document", R"({"id":4294967296})", "command `activer_document`: argument `id`: expected u32"},
      {"activer_document", R"({"id":null})", "command `activer_document`: argument `id`: expected u32"},
      {"activer_document", R"({"id":1,"id":2})", "command `activer_document`: argument `id`: expected u32"},
      {"fermer_document", R"([1])", "command `fermer_document`: missing argument `id`"},
      {"fermer_document", R"(1)", "command `fermer_document`: missing argument `id`"},
      {"fermer_document", R"({"id":1,"id":1})", "command `fermer_document`: argument `id`: expected u32"},
      {"ouvrir_document", R"({"path":"/x.txt","termes":["a",1]})",
       "command `ouvrir_document`: argument `termes`: expected a list of strings"},
      {"ouvrir_document", R"({"termes":[]})", "command `ouvrir_document`: missing argument `path`"},
      {"ouvrir_document", R"({"path":7})", "command `ouvrir_document`: argument `path`: expected a string"},
      {"definir_termes", R"({"terms":"a"})", "command `definir_termes`: argument `terms`: expected a list of strings"},
      {"definir_termes", R"({"terms":["a",{"b":1,"b":2}]})",
       "command `definir_termes`: argument `terms`: expected a list of strings"},
      {"retirer_selection", R"({"id":1})", "command `retirer_selection`: argument `id`: expected a string"},
      {"ouvrir_exemple", R"({"termes":{"a":1}})", "command `ouvrir_exemple`: argument `termes`: expected a list of strings"},
  };
  for (const Case& c : cases) {
    // The message depends on the command, the argument and the expected kind, not on the value
    // that was refused.
    EXPECT_EQ(h.error(c.command, c.arguments), c.error) << c.command << " " << c.arguments;
    EXPECT_EQ(h.ids(), std::vector<std::uint32_t>{1}) << c.command << " " << c.arguments;
    EXPECT_EQ(h.current(), 1u) << c.command << " " << c.arguments;
    EXPECT_EQ(h.last_id(), 1u) << c.command << " " << c.arguments;
  }
}

TEST(CommandArguments, ReadByTheCommands) {
  vq::test::TemporaryFolder folder;
  Harness h;
  // The largest u32 is an id like any other: simply not open.
  EXPECT_EQ(h.error("activer_document", R"({"id":4294967295})"), "Document fermé.");
  // Missing or null terms open with none.
  const auto a = write_text(folder.path(), "a.txt", "Bonjour.\n");
  // Both documents hold the same text under different names and still get separate ids, 1 and 2.
  // The refused activation above used up no id.
  const auto b = write_text(folder.path(), "b.txt", "Bonjour.\n");
  // The path goes through the JSON library so that quotes or backslashes in it are escaped.
  EXPECT_EQ(h.ok("ouvrir_document", R"({"path":)" + nlohmann::json(a.string()).dump() + "}").at("id"), 1);
  EXPECT_EQ(h.open(b, "null").at("id"), 2);
}

// The kinds the commands of later groups read, straight through the reader.
TEST(CommandArguments, KindsOfTheOtherCommands) {
  // Each row holds a single argument; its key also selects the reader method that is tried.
  struct Case {
    const char* arguments;
    const char* key;
    bool accepted;
    const char* why;
  } cases[] = {
      {R"({"page":65535})", "page", true, "largest u16"},
      {R"({"page":65536})", "page", false, "beyond u16"},
      {R"({"x":5})", "x", true, "an integer is a number"},
      {R"({"x":-0.5})", "x", true, "negative fraction"},
      {R"({"x":1e39})", "x", false, "infinite as a 32-bit float"},
      {R"({"x":3.4028235e38})", "x", true, "largest float"},
      {R"({"mode":"masquer"})", "mode", true, "mode word"},
      {R"({"mode":"Masquer"})", "mode", false, "mode words are case-sensitive"},
      {R"({"mode":"masque"})", "mode", false, "not a mode word"},
      {R"({"forcer":true})", "forcer", true, "boolean"},
      {R"({"forcer":null})", "forcer", true, "null is false"},
      {R"({"forcer":"true"})", "forcer", false, "a text is no boolean"},
      {R"({"forcer":1})", "forcer", false, "a number is no boolean"},
      {R"({"categorie":"personne"})", "categorie", true, "category key"},
      {R"({"categorie":"Personne"})", "categorie", false, "keys are lower case"},
      {R"({"categorie":{"personne":1}})", "categorie", false, "an object is no key"},
      {R"({"depart":null})", "depart", true, "null is absent"},
      {R"({"depart":[1,2.5]})", "depart", true, "a pair"},
      {R"({"depart":[1]})", "depart", false, "one value"},
      {R"({"depart":[1,"2"]})", "depart", false, "a text in the pair"},
      {R"({"depart":[1,2,3]})", "depart", false, "three values"},
  };
  for (const Case& c : cases) {
    // Every row is well-formed JSON, so parsing must succeed and a refusal can only come from the
    // typed read.
    auto parsed = parse_arguments(c.arguments);
    ASSERT_TRUE(parsed) << c.arguments;
    // The reader works on the tree held by `parsed` rather than on a copy, as the secret test
    // below relies on, so `parsed` has to outlive it.
    ArgumentReader reader("commande", *parsed);
    // A std::string makes the comparisons below compare text; two const char* would compare
    // addresses.
    const std::string key = c.key;
    // A key with no matching line below stays false. A refused row would then pass without testing
    // anything, so a new key needs its own line here.
    bool accepted = false;
    if (key == "page") accepted = reader.u16(key).has_value();
    // The largest finite float is about 3.4028235e38, so 1e39 would become infinite and is
    // refused, although a double could hold it.
    if (key == "x") accepted = reader.f32(key).has_value();
    if (key == "mode") accepted = reader.mode(key).has_value();
    if (key == "forcer") accepted = reader.optional_boolean(key).has_value();
    if (key == "categorie") accepted = reader.category(key).has_value();
    if (key == "depart") accepted = reader.optional_point(key).has_value();
    EXPECT_EQ(accepted, c.accepted) << c.why << ": " << c.arguments;
  }
  // The table only tells accepted from refused; these lines check the values that come out.
  auto parsed = parse_arguments(R"({"x":5,"forcer":null,"depart":null})");
  ArgumentReader reader("commande", *parsed);
  EXPECT_EQ(reader.f32("x"), 5.0f);
  // A null boolean reads as false, while a null point reads as no point: both succeed, with
  // different meanings.
  EXPECT_EQ(reader.optional_boolean("forcer"), false);
  EXPECT_EQ(reader.optional_point("depart"), std::nullopt);
  EXPECT_EQ(reader.f32("y").error(), "command `commande`: missing argument `y`");
}

// Reading a secret takes it out of the parsed arguments, so a later dump of the tree cannot show
// it.
TEST(CommandArguments, SecretLeavesTheArgumentTree) {
  auto parsed = parse_arguments(R"({"motDePasse":"un mot de passe assez long"})");
  ASSERT_TRUE(parsed);
  ArgumentReader reader("ouvrir_table", *parsed);
  auto secret = reader.secret("motDePasse");
  ASSERT_TRUE(secret);
  EXPECT_EQ(secret->view(), "un mot de passe assez long");
  // The key stays in the tree with null in place of its value.
  EXPECT_TRUE(parsed->value.at("motDePasse").is_null());
  // The search is case-sensitive: the key `motDePasse` is still in the dump but has a capital P,
  // so a lower-case "passe" could only come from the secret.
  EXPECT_EQ(parsed->value.dump().find("passe"), std::string::npos);
  // A name that was never given is an error, not an empty secret.
  EXPECT_EQ(reader.secret("autre").error(), "command `ouvrir_table`: missing argument `autre`");
}

}  // namespace
}  // namespace vq::commands::test
