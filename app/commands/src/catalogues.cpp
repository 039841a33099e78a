// The two catalogue commands: the profession profiles and the document
// types the page offers, members of every object in alphabetical order.
#include "catalogue_words.h"
#include "commands.h"
#include "vq/detect/catalogue.h"
#include "vq/records/json_writer.h"

namespace vq::commands {

// Reads neither the arguments nor the state: the answer is rebuilt from detect::PROFILES on each
// call, with profiles and fields in the order of that table.
Answer profils(CommandContext&, Arguments&) {
  records::JsonWriter out;
  out.begin_array();
  for (const detect::Profile& profile : detect::PROFILES) {
    out.begin_object();
    out.key("fields");
    out.begin_array();
    for (const detect::ProfileField& field : profile.fields) {
      out.begin_object();
      out.key("code");
      out.string(field.code);
      out.key("label");
      out.string(field.label);
      out.key("mots");
      // The page gets the readable words in place of the pattern; the string is empty when no
      // alternative keeps two bytes.
      out.string(field_words(field.pattern));
      out.end_object();
    }
    out.end_array();
    out.key("id");
    out.string(profile.id);
    out.key("label");
    out.string(profile.label);
    out.key("summary");
    out.string(profile.summary);
    // The literal must end right after \x1f: a hexadecimal escape takes in every hex digit that
    // follows, so an id beginning with "a" written into the same literal would change the
    // separator.
    out.key("term");
    // The settings term that selects the profile.
    out.string("profil\x1f" + std::string(profile.id));
    out.end_object();
  }
  out.end_array();
  return out.take();
}

// Families hold their types under "subtypes", both in table order.
Answer types_documents(CommandContext&, Arguments&) {
  records::JsonWriter out;
  out.begin_array();
  for (const detect::DocFamily& family : detect::DOC_FAMILIES) {
    out.begin_object();
    out.key("id");
    out.string(family.id);
    out.key("label");
    out.string(family.label);
    out.key("subtypes");
    out.begin_array();
    for (const detect::DocType& type : family.types) {
      out.begin_object();
      // Keys are written by hand in sorted order, so a new one goes in its alphabetical place, for
      // instance between "label" and "profile".
      out.key("dates_all");
      out.boolean(type.dates_all);
      out.key("id");
      out.string(type.id);
      out.key("label");
      out.string(type.label);
      out.key("profile");
      out.string_or_null(type.profile);
      out.key("summary");
      out.string(type.summary);
      out.end_object();
    }
    out.end_array();
    out.end_object();
  }
  out.end_array();
  return out.take();
}

}  // namespace vq::commands
