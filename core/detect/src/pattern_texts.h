// The texts of the detection patterns: the pieces pasted into the composed
// ones, then every pattern in the order the record is built, as compiled
// (pieces written {NAME}; braces holding digits are repetition counts).
//
// Constant data: safe to read from any thread.
#pragma once

#include <array>
#include <string_view>

namespace vq::detect::detail {

// Character-class contents: A to Z and the accented capitals of French.
inline constexpr std::string_view kUpper = R"re(A-ZÀÂÄÇÉÈÊËÎÏÔÖÙÛÜŸ)re";
inline constexpr std::string_view kLower = R"re(a-zàâäçéèêëîïôöùûüÿœæ)re";
// Blanks, or one line break with optional blanks around it.
inline constexpr std::string_view kNameGap = R"re((?:[ ]+|[ ]*\r?\n[ ]*))re";
// A capitalised word or a word of capitals, either optionally hyphen-doubled.
inline constexpr std::string_view kNameWordTemplate = R"re((?:[{UPPER}][{LOWER}]+(?:-[{UPPER}][{LOWER}]+)?|[{UPPER}]{2,}(?:-[{UPPER}]{2,})?))re";
inline constexpr std::string_view kCapsWordTemplate = R"re([{UPPER}]{2,}(?:-[{UPPER}]{2,})?)re";
// One to four name words, each after the first optionally after a particle.
inline constexpr std::string_view kNameRunTemplate = R"re({NAME_WORD}(?:{NAME_GAP}(?:(?:de|du|des|d'|le|la){NAME_GAP})?{NAME_WORD}){0,3})re";
// Put right after the first digit of a number that must stand alone: not
// after a digit, '/', '-' or '.', nor as the last group of a number written
// in groups of three ('395 823 974 95948'); one group before is not enough to
// tell ('BP 123 75001 Paris'). After the digit rather than before it, so that
// the engine still skips ahead to the next digit instead of trying every
// position of the text.
inline constexpr std::string_view kLoneDigit = R"re((?<![\d/.\-]\d|\d[ ]\d{3}[ ]\d))re";

struct PatternTemplate {
  std::string_view name;
  std::string_view text;
};

inline constexpr std::array<PatternTemplate, 33> kDetectionTemplates = {{
    {"email",
     R"re((?i)\b[a-z0-9._%+\-]+@[a-z0-9.\-]+\.[a-z]{2,}\b)re"},
    {"telephone",
     R"re((?:(?:\+|\b00)33[\s.\-]?(?:\(0\)[\s.\-]?)?[1-9]|\b0[1-9])(?:(?:[.\-]|[ ]?\r?\n|[ ])?\d{2}){4}\b)re"},
    {"iban",
     R"re(\b[A-Z]{2}\d{2}(?:(?:[ ]?\r?\n|[ ])?[A-Z0-9]{4}){2,7}(?:(?:[ ]?\r?\n|[ ])?[A-Z0-9]{1,3})?\b)re"},
    {"social_security",
     R"re(\b[12](?:[ ]?\r?\n|[ ])?\d{2}(?:[ ]?\r?\n|[ ])?(?:0[1-9]|1[0-2]|[2-9]\d)(?:[ ]?\r?\n|[ ])?(?:\d{2}|2A|2B)(?:[ ]?\r?\n|[ ])?\d{3}(?:[ ]?\r?\n|[ ])?\d{3}(?:(?:[ ]?\r?\n|[ ])?\d{2})?\b)re"},
    {"card_number",
     R"re(\b\d{4}(?:(?:[ \-]|[ ]?\r?\n)?\d{4}){2}(?:[ \-]|[ ]?\r?\n)?\d{1,7}\b)re"},
    {"siret",
     R"re(\b\d{3}(?:[ ]?\r?\n|[ ])?\d{3}(?:[ ]?\r?\n|[ ])?\d{3}(?:[ ]?\r?\n|[ ])?\d{5}\b)re"},
    {"siren",
     R"re((?i)\b(?:siren|rcs)\b[^\d\n]{0,25}(\d{3}[ ]?\d{3}[ ]?\d{3})\b)re"},
    {"street_address",
     R"re((?i)\b\d{1,4}(?:[ ]?(?:bis|ter|b))?,?[ ]+(?:(?:rue|avenue|boulevard|bd|chemin|all[ée]e|impasse|place|route|quai|cours|square|passage|rond-point|lieu-dit|r[ée]sidence|voie|sentier|faubourg|passerelle|esplanade|parvis|cit[ée]|hameau|mont[ée]e|traverse|promenade|ruelle|venelle|carrefour|clos|domaine|lotissement)\b|av\.|bd\.)[^\n,;:()]{2,45})re"},
    // Town words are taken greedily; a lower-case particle is taken only when a
    // capitalised word follows it, and "cedex" is left to the tail, so that
    // '76600 Le Havre' and '62200 Boulogne sur Mer' are read whole. The five
    // digits stand alone: not the tail of '18/49499', '2021-75001' or of a
    // SIRET written in groups. A page's text breaks lines where the page does,
    // so the town may open the next line, when it is written in ordinary case
    // (a town in capitals there is the next-line-town rule's).
    {"postal_code_town",
     R"re(\b(?:F-\d|\d{LONE_DIGIT})\d{4}(?:[ ]+|[ ]*\r?\n[ ]*(?=(?:[{UPPER}]['’])?[{UPPER}][{LOWER}]))[{UPPER}][{LOWER}{UPPER}'’\-]+(?:[ \-](?:(?:sur|sous|en|le|la|les|de|du)[ \-]|d')*(?![Cc][Ee][Dd][Ee][Xx]\b)[{UPPER}][{LOWER}{UPPER}'’\-]+)*(?:[ ]+[Cc][Ee][Dd][Ee][Xx](?:[ ]\d{1,2})?)?\b)re"},
    {"numeric_date",
     R"re(\b(?:0?[1-9]|[12]\d|3[01])[/.\-](?:0?[1-9]|1[0-2])[/.\-](?:19|20)\d{2}\b)re"},
    {"written_date",
     R"re((?i)\b(?:1er|0?[1-9]|[12]\d|3[01])[ ]+(?:janvier|f[ée]vrier|mars|avril|mai|juin|juillet|ao[uû]t|septembre|octobre|novembre|d[ée]cembre)[ ]+(?:19|20)\d{2}\b)re"},
    {"number_plate",
     R"re(\b[A-HJ-NP-TV-Z]{2}[\- ]\d{3}[\- ][A-HJ-NP-TV-Z]{2}\b)re"},
    // The full words are written in lower case inside a sentence ('remis à
    // madame Martin'); the abbreviations keep their case, or 'me' would
    // announce a name.
    {"civility",
     R"re(\b(?:M\.|Mme|Mlle|[Mm]onsieur|[Mm]adame|[Mm]ademoiselle|[Mm]a[îi]tre|Me|Dr|[Dd]octeur|Pr|[Pp]rofesseur){NAME_GAP}({NAME_RUN}))re"},
    {"plural_civility",
     R"re(\b(?:Messieurs|Mesdames|MM\.|Mmes|Maîtres|Mes|Drs){NAME_GAP}({NAME_RUN}(?:[ ]*(?:,|et){NAME_GAP}{NAME_RUN})*))re"},
    {"initial_name",
     R"re((?:^|[\s(])[{UPPER}]\.(?:-[{UPPER}]\.)?[ ]+({CAPS_WORD})\b)re"},
    {"first_name_name",
     R"re(\b(?:{FIRST_NAME_CHOICE})(?:-(?:{FIRST_NAME_CHOICE}))?(?:{NAME_GAP}(?:{FIRST_NAME_CHOICE})(?:-(?:{FIRST_NAME_CHOICE}))?)*{NAME_GAP}({CAPS_WORD})\b)re"},
    // 'Née' at the start of a sentence announces a birth name as much as 'née'.
    {"birth_name",
     R"re(\b(?:[nN]ée|épouse|ép\.|veuve|dite|alias)[ ]+({NAME_WORD})\b)re"},
    {"law_firm",
     R"re(\b(?:SELARL|SELAS|SELAFA|SCP|AARPI|SELURL|[Cc]abinet)[ ]+((?:{CAPS_WORD}|[{UPPER}][{LOWER}]+-[{UPPER}][{LOWER}]+)(?:[ ]*(?:&|et)[ ]*(?:{CAPS_WORD}|[{UPPER}][{LOWER}]+))*))re"},
    // 'Né'/'Née' in capitals start a birthplace as the lower-case forms do.
    {"birthplace",
     R"re(\b(?:[nN]é|[nN]ée|[nN]é\(e\)|[nN]ée?s?)[ ]+(?:le[ ]+[^,;\n]{4,25}?[ ]+)?à[ ]+([{UPPER}][{LOWER}{UPPER}'’\-]+(?:[ \-](?:[{UPPER}][{LOWER}{UPPER}'’\-]+|sur|sous|en|le|la|les|de|du|d'))*(?:[ ]+\((?:\d{2,3}|2A|2B)\))?))re"},
    {"birth_date_context",
     R"re((?i)(?:\bn[ée]e?|\bnaissance|n[ée]\(e\))[ ]+(?:le[ ]+|du[ ]+|:[ ]*)?$)re"},
    // The label must end at a word boundary (or on its own '°', 'º' or '.'), or
    // 'vingt 3' would read as the label 'vin' and 'RGPD 2016' as 'rg'.
    {"identifier_label",
     R"re((?i)\b(?:n[°º]|no\.|num[ée]ro|matricule|r[ée]f\.|r[ée]f[ée]rence|identifiant|code|rpps|adeli|finess|crpcen|ipp|ine|urssaf|mdph|imei|vin|lrar|siren|siret|tva(?:[ ]+intracommunautaire)?|iban|bic|swift|passeport|toque|carpa|rg|parquet|pourvoi|minute|[ée]crou|police|sinistre|adh[ée]rent|allocataire|d[ée]clarant|parcelle|cadastr(?:e|ale)|pdl|pce)(?:\b|(?<=[°º.]))(?:[ ]+(?:(?:de|d'|d’|du|des|la|l'|l’)?[ ]*(?:s[ée]rie|dossier|interne|client|n[°º]|adh[ée]rent|police|sinistre|contrat|facture|devis|commande|allocataire|d[ée]clarant|salari[ée]|badge|ticket|licence|compte|ch[èe]que|lot|bail|mandat|parcelle|acte|r[ée]pertoire|minute|r[ôo]le|parquet|pourvoi|[ée]crou|plainte|instance|affaire|s[ée]jour|patient|[ée]l[èe]ve|[ée]tudiant|inscription|agent|usager|b[ée]n[ée]ficiaire|stagiaire|convention|quittance|livraison|fiscal|avis|imp[ôo]t|demande|carte|permis|titre|autorisation|march[ée]|urssaf|mutuelle|assur[ée]|s[ée]curit[ée][ ]+sociale|cadastrale|cadastre|client|utilisateur|employ[ée]|personnel)))*[ ]*:?[ ]*(?:\r?\n[ ]*)?)re"},
    {"reference_code",
     R"re(\b[A-Z]{1,5}(?:-\d{2,}){2,}\b)re"},
    // After the form, the name may be in capitals or in ordinary case ('SARL
    // François Transports'). 'SA' is also a word of sentences in capitals ('LA
    // SA A ÉTÉ'): before a name it needs a capitalised word right after it.
    {"legal_form",
     R"re(\b((?:[{UPPER}0-9][{UPPER}0-9&'’\-]*[ ]+){0,3}[{UPPER}][{UPPER}0-9&'’\-]+)[ ]+(?:SAS|SASU|SARL|EURL|SA|SCI|SNC|SCA|SCOP|SEM|GIE|SE)\b|\b(?:(?:SAS|SASU|SARL|EURL|SCI|SNC|SCOP|GIE)[ ]+|SA[ ]+(?=[{UPPER}][{LOWER}]))([{UPPER}][{UPPER}{LOWER}0-9&'’\-]+(?:[ ]+[{UPPER}][{UPPER}{LOWER}0-9&'’\-]+){0,3}))re"},
    {"societe",
     R"re((?i:\bsoci[ée]t[ée])[ ]+((?:[{UPPER}][{UPPER}{LOWER}0-9&'’\-]*)(?:[ ]+(?:[{UPPER}][{UPPER}{LOWER}0-9&'’\-]*|&)){0,4}))re"},
    {"nationality",
     R"re((?i)\bnationalit[ée][ ]*:?[ ]+([a-zàâäçéèêëîïôöùûüÿ][a-zàâäçéèêëîïôöùûüÿ\-]{3,}))re"},
    {"ipv4",
     R"re(\b(?:(?:25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)\.){3}(?:25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)\b)re"},
    {"ipv6",
     R"re((?i)\b(?:[0-9a-f]{1,4}:){7}[0-9a-f]{1,4}\b|\b(?:[0-9a-f]{1,4}:){1,6}:(?:[0-9a-f]{1,4}:){0,5}[0-9a-f]{1,4}\b)re"},
    {"mac_address",
     R"re((?i)\b[0-9a-f]{2}(?:([:\-])[0-9a-f]{2})(?:[:\-][0-9a-f]{2}){4}\b)re"},
    // The digits stand alone, as for the postal code and town.
    {"next_line_town",
     R"re(\b\d{LONE_DIGIT}\d{4}[ ]*\r?\n[ ]*([{UPPER}][{UPPER}'’\-]{2,}(?:[ \-][{UPPER}][{UPPER}'’\-]*)*))re"},
    {"portalis",
     R"re((?i)\bportalis\b[ ]*:?[ ]*(?:\r?\n[ ]*)?([A-Z0-9]{4}-[A-Z0-9]-[A-Z0-9]{3}-[A-Z0-9]{4})\b)re"},
    {"name_function",
     R"re(([{UPPER}][{LOWER}]+(?:-[{UPPER}][{LOWER}]+)?(?:[ ]+[{UPPER}][{UPPER}'’\-]{1,})+)[ ]*,[ ]*(?i:premi[eè]re?[ ]+)?(?i:vice-)?(?i:greffi[eè]re?|pr[ée]sidente?|juge|conseill[eè]re?|substitut|procureure?|avocate?|experte?|huissier|commissaire[ ]+de[ ]+justice|notaire|m[ée]diat(?:eur|rice)|directeur|directrice|g[ée]rante?|assesseur)\b)re"},
    {"dotted_legal_form",
     R"re(\b(?:S\.A\.S\.?(?:U\.?)?|S\.A\.R\.L\.?|E\.U\.R\.L\.?|S\.C\.I\.?|S\.N\.C\.?|S\.A\.)[ ]+([{UPPER}][{UPPER}0-9&'’\-]+(?:[ ]+[{UPPER}][{UPPER}0-9&'’\-]+){0,3}))re"},
    {"address_tail",
     R"re(^,[ ]*([{UPPER}][{UPPER}'’\-]{2,}(?:[ ]+[{UPPER}][{UPPER}'’\-]{2,}){0,3})(?:[,.;]|\r?\n|$))re"},
}};

// A person announced by a form's label and a colon ('Patient : Émilie REY',
// 'Nom et prénom : Valérie Fernandez'): group 1 is the label, any case, with
// the person it is about ('Nom de l'enfant'); group 2 one to four name words
// on the same line. A word right before a colon is the next label ('Nom :
// DURAND Prénom : Luc'), not a name.
inline constexpr std::string_view kLabelledNameTemplate =
    R"re((?i:\b((?:nom[ ]+et[ ]+pr[ée]nom|pr[ée]nom[ ]+et[ ]+nom|nom[ ]+de[ ]+naissance|nom[ ]+d['’][ ]*usage|nom|pr[ée]nom|{PERSON_LABEL})(?:[ ]+(?:du[ ]+|de[ ]+la[ ]+|de[ ]+l['’][ ]*)(?:enfant|{PERSON_LABEL}))?)[ ]*:)[ ]*({NAME_WORD}\b(?![ ]*:)(?:[ ]+(?:(?:de|du|des|d'|le|la)[ ]+)?{NAME_WORD}\b(?![ ]*:)){0,3}))re";
// The words that name a person by their part in a form.
inline constexpr std::string_view kPersonLabel =
    R"re(patiente?|salari[ée]e?|assur[ée]e?|b[ée]n[ée]ficiaire|locataire|bailleur|[ée]l[èe]ve|stagiaire|candidate?|signataire)re";

inline constexpr std::string_view kCourtTownPattern =
    R"re((?i:\b(?:conseil[ ]+de[ ]+prud['’]?hommes|tribunal[ ]+(?:judiciaire|de[ ]+commerce|administratif|correctionnel|de[ ]+police|de[ ]+proximit[ée]|pour[ ]+enfants)|cour[ ]+d['’][ ]*appel|cour[ ]+administrative[ ]+d['’][ ]*appel|cour[ ]+d['’][ ]*assises|juge[ ]+aux[ ]+affaires[ ]+familiales|barreau)[ ]+(?:de|d['’]|du))[ ]*([A-ZÀÂÄÇÉÈÊËÎÏÔÖÙÛÜŸ][a-zàâäçéèêëîïôöùûüÿA-ZÀÂÄÇÉÈÊËÎÏÔÖÙÛÜŸ'’\-]+(?:[ ](?:sur|sous|en)[ ][A-ZÀÂÄÇÉÈÊËÎÏÔÖÙÛÜŸ][a-zàâäçéèêëîïôöùûüÿA-ZÀÂÄÇÉÈÊËÎÏÔÖÙÛÜŸ'’\-]+)?))re";

}  // namespace vq::detect::detail
