/*
 * Checks that a profile's labelled fields are recognised and that the values after them are read
 * correctly. For the table of labels, field_of picks a field, its expression runs on a subject,
 * and read_identifier_value starts at the byte where the match ended, so a row tests both steps in
 * sequence. The reader and the date finder are also tested alone. The last test counts the entries
 * of the expression cache, which the whole process shares, so its exact count depends on what ran
 * before it.
 */
#include "vq/detect/fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "vq/detect/catalogue.h"

namespace vq::detect {
namespace {

// The reference points at the profile's own entry and not at a copy, so its address may be kept
// after the call and identifies the field.
const ProfileField& field_of(std::string_view profile, std::string_view code) {
  const Profile* p = profile_by_id(profile);
  EXPECT_NE(p, nullptr) << profile;
  for (const ProfileField& f : p->fields) {
    if (f.code == code) return f;
  }
  // The failure is recorded without stopping, and since a reference must refer to something, the
  // first field stands in for the missing one.
  ADD_FAILURE() << "no field " << code << " in " << profile;
  return p->fields.front();
}

// The value read after the first match of the field's expression, or
// nullopt when the label does not match; "" when it matches without a value.
std::optional<std::string> value_after_label(const text::Regex& re, std::string_view subject) {
  const auto m = re.find(subject);
  if (!m) return std::nullopt;
  // The value is cut from this position, so a row passes only if the expression itself consumed
  // the colon, the blanks and any line break. In "RG : 21/01234" the match must end at byte 5.
  const std::size_t pos = m->span().end;
  const auto end = read_identifier_value(subject, pos);
  if (!end) return std::string();
  return std::string(subject.substr(pos, *end - pos));
}

TEST(ProfileFields, RegisterNumberAndMinuteExpressions) {
  const ProfileField& rg = field_of("avocat", "RG");
  const ProfileField& minute = field_of("avocat", "MINUTE");
  // The rows rely on these flags. A strong label announces a value by itself, as in "R.G.
  // 21/01234", while a weak one needs a number word before or after it: "minute n° 456" matches
  // and "minute 456" does not.
  ASSERT_TRUE(rg.strong);
  ASSERT_FALSE(minute.strong);
  struct Row {
    const char* why;
    const ProfileField* field;
    const char* subject;
    std::optional<std::string> value;
  };
  // Two rows bound the distance between label and value. After one line break and some blanks the
  // number is still read; after two line breaks the label matches but the reader refuses what
  // follows, which gives "" and not nullopt.
  const std::vector<Row> rows = {
      {"strong label and colon", &rg, "RG : 21/01234", "21/01234"},
      {"number word before the label", &rg, "N° RG 21/01234", "21/01234"},
      {"number word with de", &rg, "numéro de RG : 21/01234", "21/01234"},
      {"number word after the label", &rg, "RG n° 21/01234", "21/01234"},
      {"label ending on its dot", &rg, "R.G. 21/01234", "21/01234"},
      {"label without its dots", &rg, "R.G 21/01234", "21/01234"},
      {"no label inside a word", &rg, "ORG 21/01234", std::nullopt},
      {"label ending on a dot, weak field", &field_of("avocat", "PV"), "n° de P.V. 2024/55", "2024/55"},
      {"long form of the label", &rg, "Répertoire général : 21/01234", "21/01234"},
      {"value on the next line after blanks", &rg, "RG :\n   21/01234", "21/01234"},
      {"two line breaks: label matches, no value", &rg, "RG :\n\n21/01234", ""},
      {"a weak label alone is not enough", &minute, "minute 456", std::nullopt},
      {"number word, de and colon", &minute, "n° de minute : 456", "456"},
      {"numéro de la", &minute, "numéro de la minute 456", "456"},
      {"number word after the weak label", &minute, "minute n° 456", "456"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(value_after_label(profile_field_regex(*r.field), r.subject), r.value)
        << r.why << "\nfield: " << r.field->code << "\nsubject: " << r.subject;
  }
}

TEST(ReadIdentifierValue, ValuesAndRefusals) {
  struct Row {
    const char* why;
    const char* text;
    std::optional<std::string> value;
  };
  // Groups join over a single blank, and a value needs three letters or digits with a digit among
  // them. Capitals count as part of the value only before the first digit: "AB CD 12" is taken
  // whole, while "1234 ABC" ends at 1234.
  const std::vector<Row> rows = {
      {"trailing dot is not part of the value", "21/01234.", "21/01234"},
      {"groups of digits after single blanks", "123 456 789 du 3 mars", "123 456 789"},
      {"short capitals before the number", "AB 123456", "AB 123456"},
      {"letters after the digits stop the value", "2021-01 ABCD", "2021-01"},
      {"a capitals group after digits is not taken", "1234 ABC", "1234"},
      {"letter groups before the first digit", "AB CD 12", "AB CD 12"},
      {"three letters and digits are enough", "A1B", "A1B"},
      {"closing guillemet and parenthesis trimmed", "12345»)", "12345"},
      {"cut second token ends the value", "AB 1234, suite", "AB 1234"},
      {"fewer than 3 letters and digits", "12", std::nullopt},
      {"no digit", "dossier", std::nullopt},
      {"an opening parenthesis is not allowed", "(voir pièce)", std::nullopt},
      {"a tab before the value", "\t123456", std::nullopt},
      {"a non-ASCII letter refuses the value", "1é2b", std::nullopt},
      {"a group of 10 characters is not taken", "123 ABCDEFGH12", "123"},
      {"a group with a lower-case letter is not taken", "123 AB1c", "123"},
      {"two blanks end the value", "123  456", "123"},
      {"nothing at the end of the text", "", std::nullopt},
  };
  for (const Row& r : rows) {
    const std::string_view text = r.text;
    // Reading from position 0 makes the returned end offset equal to the length, so substr can use
    // it directly below.
    const auto end = read_identifier_value(text, 0);
    const std::optional<std::string> got =
        end ? std::optional<std::string>(std::string(text.substr(0, *end))) : std::nullopt;
    EXPECT_EQ(got, r.value) << r.why << "\ntext: " << r.text;
  }
  // The position is a byte offset inside a longer text.
  const std::string text = "Dossier n° 2024/118 ouvert";
  // The degree sign takes two bytes in UTF-8, so the number starts at byte 12. Its eight
  // characters end at 20, which shows that the result is an offset into the text and not a length.
  EXPECT_EQ(read_identifier_value(text, 12), 20u);
}

TEST(FindNumericDate, WholeDatesAndDatesInsideValues) {
  EXPECT_EQ(find_numeric_date("12/03/2021"), (text::ByteSpan{0, 10}));
  // A value with a date inside is not only a date: the caller compares the span.
  EXPECT_EQ(find_numeric_date("12/03/2021-A"), (text::ByteSpan{0, 10}));
  // Digits around a single slash are no date, and no part of them is reported as one.
  EXPECT_EQ(find_numeric_date("21/01234"), std::nullopt);
}

TEST(ProfileFields, CacheHoldsOneExpressionPerDistinctKey) {
  // Scoring every profile asks for every field; doing it twice, from several
  // threads, compiles nothing more.
  std::set<std::string> keys;
  for (const Profile& p : PROFILES) {
    // The flag is part of the key because the same pattern gives a different expression when
    // strong. The set removes repeated keys.
    for (const ProfileField& f : p.fields) keys.insert(std::string(f.strong ? "true|" : "false|") += f.pattern);
  }
  // Read before the threads start, since tests run earlier in the same process may already have
  // filled part of the cache.
  const std::size_t before = field_regex_cache_size();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([] {
      for (int round = 0; round < 2; ++round) {
        for (const Profile& p : PROFILES) {
          for (const ProfileField& f : p.fields) (void)profile_field_regex(f).is_match("RG : 21/01234");
        }
      }
    });
  }
  // All threads must have ended before the cache is counted, and a thread destroyed while still
  // joinable would terminate the program.
  for (auto& t : threads) t.join();
  const std::size_t after = field_regex_cache_size();
  // Both bounds hold whatever ran earlier. If three of the keys were cached already, the growth is
  // three less than keys.size(), yet every key is present afterwards.
  EXPECT_LE(after - before, keys.size());
  EXPECT_GE(after, keys.size());
  // Run on its own (as ctest does), the cache holds exactly those keys.
  if (before == 0) {
    EXPECT_EQ(after, keys.size());
  }

  // Same pattern and flag: one expression; the other flag: its own.
  const ProfileField a{"A", "a", "dossier", true};
  const ProfileField b{"B", "b", "dossier", true};
  const ProfileField c{"C", "c", "dossier", false};
  // Equal addresses prove that one object is shared. The first two members of a and b differ, so
  // they have no part in the key. These fields are requested after the counts because a new key
  // would enlarge the cache.
  EXPECT_EQ(&profile_field_regex(a), &profile_field_regex(b));
  EXPECT_NE(&profile_field_regex(a), &profile_field_regex(c));
}

}  // namespace
}  // namespace vq::detect
