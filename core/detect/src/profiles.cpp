// Generated once from the reference tables; edit by hand only with care: the
// texts are shown to users and compared byte for byte.
#include "vq/detect/catalogue.h"

namespace vq::detect {
namespace {

// Holds one table of labelled identifiers per profession, and the PROFILES list that ties each
// table to its names and summary. A row's pattern and last flag go to profile_field_expression,
// which pastes the pattern into a case-insensitive group, so 'a|b' needs no parentheses of its
// own. With true the label is enough by itself; with false it counts only with kLabelPrefix before
// or after it, which suits everyday words such as 'minute' or 'affaire'. Each pattern must
// compile, since profile_field_regex treats a refused one as a fatal error.
constexpr ProfileField kAvocatFields[] = {
    {"TOQUE", "Toque", "toque", true},
    {"RG", "Numéro RG", "r\\.?g\\.?|r[ée]pertoire[ ]+g[ée]n[ée]ral", true},
    {"PARQUET", "Numéro de parquet", "parquet", true},
    {"MINUTE", "Numéro de minute", "minute", false},
    {"ROLE", "Numéro de rôle", "r[ôo]le", false},
    {"CARPA", "Compte CARPA", "carpa", true},
    {"INSTRUCTION", "Numéro d'instruction", "instruction", false},
    {"POURVOI", "Numéro de pourvoi", "pourvoi", true},
    {"PV", "Numéro de PV", "p\\.?v\\.?|proc[èe]s[- ]verbal", false},
    {"PLAINTE", "Numéro de plainte", "plainte", false},
    {"ECROU", "Numéro d'écrou", "[ée]crou", true},
    {"AFFAIRE", "Numéro d'affaire", "affaire", false},
};

// The optional parts let one row read the short and the long label: 'TVA' or 'TVA
// intracommunautaire', 'OGA' or 'Adhérent OGA'. The whole label has to be consumed, because the
// separator is expected after it; without the optional tail, 'intracommunautaire' would stand in
// its way.
constexpr ProfileField kExpertComptableFields[] = {
    {"TVA", "TVA intracommunautaire", "tva(?:[ ]+intracommunautaire)?", true},
    {"COMPTE", "Numéro de compte", "compte", false},
    {"FACTURE", "Numéro de facture", "facture", false},
    {"LIASSE", "Numéro de liasse", "liasse", false},
    {"URSSAF", "Numéro URSSAF", "urssaf", true},
    {"OGA", "Adhérent OGA", "(?:adh[ée]rent[ ]+)?oga", true},
    {"RUM", "Référence unique de mandat (SEPA)", "rum|r[ée]f[ée]rence[ ]+unique[ ]+de[ ]+mandat", true},
    {"CHEQUE", "Numéro de chèque", "ch[èe]que", false},
    {"PIECE", "Numéro de pièce", "pi[èe]ce", false},
};

// 'parcelle' or 'cadastre' alone is enough here, as the row is strong. 'répertoire' is weak,
// unlike the 'répertoire général' of the RG rows in other tables, which needs no prefix.
constexpr ProfileField kNotaireFields[] = {
    {"CRPCEN", "CRPCEN", "crpcen", true},
    {"ACTE", "Numéro d'acte", "acte", false},
    {"CADASTRE", "Référence cadastrale", "r[ée]f[ée]rence[ ]+cadastrale|cadastre|section[ ]+cadastrale|parcelle", true},
    {"REPERTOIRE", "Numéro de répertoire", "r[ée]pertoire", false},
    {"FORMALITE", "Numéro de formalité", "formalit[ée]", false},
    {"SUCCESSION", "Numéro de succession", "succession", false},
    {"PRET", "Numéro de prêt", "pr[êe]t", false},
    {"COPRO", "Numéro de copropriété", "copropri[ée]t[ée]", false},
};

// A long label is not strong by itself: 'arrêt de travail' still needs the prefix beside it, while
// 'ipp' does not. The flag decides, not the length of the pattern.
constexpr ProfileField kSanteFields[] = {
    {"RPPS", "RPPS", "rpps", true},
    {"ADELI", "ADELI", "adeli", true},
    {"FINESS", "FINESS", "finess", true},
    {"IPP", "Identifiant patient (IPP)", "ipp|identifiant[ ]+patient", true},
    {"SEJOUR", "Numéro de séjour", "s[ée]jour", false},
    {"ORDRE", "Numéro d'ordre", "ordre", false},
    {"ARRET", "Arrêt de travail", "arr[êe]t[ ]+de[ ]+travail", false},
    {"ORDONNANCE", "Numéro d'ordonnance", "ordonnance", false},
    {"MUTUELLE", "Adhérent mutuelle", "(?:adh[ée]rent[ ]+)?mutuelle", false},
};

// The 'urssaf' row has the same pattern and flag as the accountants' one, so both share one entry
// of the regex cache. 'mutuelle' differs from the health table's pattern, which also takes
// 'adhérent' before it, and is compiled apart. 'bulletin' is read alone or with 'de paie' or 'de
// salaire'.
constexpr ProfileField kRhFields[] = {
    {"SALARIE", "Numéro de salarié", "salari[ée]|employ[ée]|personnel", false},
    {"BADGE", "Numéro de badge", "badge", false},
    {"BULLETIN", "Bulletin de paie", "bulletin(?:[ ]+de[ ]+(?:paie|salaire))?", false},
    {"URSSAF", "Numéro URSSAF", "urssaf", true},
    {"MUTUELLE", "Numéro de mutuelle", "mutuelle", false},
    {"TITRE_SEJOUR", "Titre de séjour", "titre[ ]+de[ ]+s[ée]jour", true},
    {"PERMIS", "Numéro de permis", "permis(?:[ ]+de[ ]+conduire)?", false},
    {"FRANCE_TRAVAIL", "Identifiant France Travail", "france[ ]+travail|p[ôo]le[ ]+emploi", true},
    {"CANDIDATURE", "Numéro de candidature", "candidature", false},
};

// Every row is weak: words like 'police' or 'devis' are common in running text, and without the
// prefix they would announce a number wherever they occur.
constexpr ProfileField kAssuranceFields[] = {
    {"SINISTRE", "Numéro de sinistre", "sinistre", false},
    {"POLICE", "Numéro de police", "police", false},
    {"ADHERENT", "Numéro d'adhérent", "adh[ée]rent", false},
    {"DEVIS", "Numéro de devis", "devis", false},
    {"QUITTANCE", "Numéro de quittance", "quittance", false},
    {"EXPERTISE", "Numéro d'expertise", "expertise", false},
};

// The class ['’] accepts the typewriter and the typographic apostrophe, so 'déclaration
// d'activité' is read in both spellings. [ée] does the same for text typed without accents.
constexpr ProfileField kFormateurFields[] = {
    {"NDA", "Déclaration d'activité", "d[ée]claration[ ]+d['’]activit[ée]|nda", true},
    {"STAGIAIRE", "Numéro de stagiaire", "stagiaire", false},
    {"CONVENTION", "Numéro de convention", "convention", false},
    {"SESSION", "Numéro de session", "session", false},
    {"DEVIS", "Numéro de devis", "devis", false},
    {"FACTURE", "Numéro de facture", "facture", false},
    {"CPF", "Dossier CPF", "(?:dossier[ ]+)?cpf", true},
    {"ATTESTATION", "Numéro d'attestation", "attestation", false},
    {"CERTIFICATION", "Numéro de certification", "certification", false},
};

// The code plays no part in the matching: 'PC' in a text is not a label here, only 'permis de
// construire' is. The PARCELLE pattern has the same alternatives as the CADASTRE row of the
// building trades in another order, which makes it a separate cache entry, as the key is the
// pattern's text.
constexpr ProfileField kImmobilierFields[] = {
    {"LOT", "Numéro de lot", "lot", false},
    {"BAIL", "Numéro de bail", "bail", false},
    {"MANDAT", "Numéro de mandat", "mandat", false},
    {"COPRO", "Numéro de copropriété", "copropri[ée]t[ée]", false},
    {"QUITTANCE", "Numéro de quittance", "quittance", false},
    {"COMPTEUR", "Compteur (PDL, PCE)", "pdl|pce|compteur|point[ ]+de[ ]+livraison", true},
    {"PARCELLE", "Parcelle / cadastre", "parcelle|cadastre|r[ée]f[ée]rence[ ]+cadastrale", true},
    {"PC", "Permis de construire", "permis[ ]+de[ ]+construire", true},
    {"LOCATAIRE", "Numéro de locataire", "locataire", false},
};

// All weak, as for the insurers. 'salarié' stands alone here, where the human resources table also
// takes 'employé' and 'personnel' for the same code.
constexpr ProfileField kGestionnaireFields[] = {
    {"CLIENT", "Numéro de client", "client", false},
    {"COMMANDE", "Numéro de commande", "commande", false},
    {"FACTURE", "Numéro de facture", "facture", false},
    {"RECLAMATION", "Numéro de réclamation", "r[ée]clamation", false},
    {"TICKET", "Numéro de ticket", "ticket", false},
    {"SALARIE", "Numéro de salarié", "salari[ée]", false},
    {"ADHERENT", "Numéro d'adhérent", "adh[ée]rent", false},
    {"SINISTRE", "Numéro de sinistre", "sinistre", false},
    {"BULLETIN", "Bulletin de paie", "bulletin(?:[ ]+de[ ]+(?:paie|salaire))?", false},
};

// 'compte' is weak as a label of its own, yet the strong expression also allows the word between a
// label and a following prefix, so a strong row such as BIC can match across it.
constexpr ProfileField kBanqueFields[] = {
    {"COMPTE", "Numéro de compte", "compte", false},
    {"PRET", "Numéro de prêt", "pr[êe]t", false},
    {"CLIENT", "Numéro de client", "client", false},
    {"CHEQUE", "Numéro de chèque", "ch[èe]que", false},
    {"VIREMENT", "Référence de virement", "virement", false},
    {"RUM", "Référence unique de mandat (SEPA)", "rum|r[ée]f[ée]rence[ ]+unique[ ]+de[ ]+mandat", true},
    {"BIC", "Code BIC", "bic|swift", true},
};

// The same code may carry another label and pattern elsewhere: PERMIS here covers 'permis' and
// 'autorisation', but in the human resources table 'permis' and 'permis de conduire'. A change to
// one table does not reach the other.
constexpr ProfileField kCollectiviteFields[] = {
    {"AGENT", "Numéro d'agent", "agent", false},
    {"ALLOCATAIRE", "Numéro d'allocataire", "allocataire", false},
    {"FISCAL", "Numéro fiscal", "fiscal|spi", false},
    {"DELIBERATION", "Numéro de délibération", "d[ée]lib[ée]ration", false},
    {"MARCHE", "Numéro de marché public", "march[ée](?:[ ]+public)?", false},
    {"PERMIS", "Permis ou autorisation", "permis|autorisation", false},
    {"USAGER", "Numéro d'usager", "usager", false},
};

// The optional dots let 'p\\.?v\\.?' read 'PV', 'P.V.' and 'P.V'. In 'procès-verbal' the class [-
// ] takes exactly one hyphen or one space. This PV row adds 'décision' to the lawyers' pattern.
constexpr ProfileField kJuristeFields[] = {
    {"LITIGE", "Numéro de litige", "litige", false},
    {"MARQUE", "Marque (INPI)", "marque|inpi", false},
    {"BREVET", "Numéro de brevet", "brevet", false},
    {"RG", "Numéro RG", "r\\.?g\\.?|r[ée]pertoire[ ]+g[ée]n[ée]ral", true},
    {"PV", "PV ou décision", "p\\.?v\\.?|proc[èe]s[- ]verbal|d[ée]cision", false},
    {"ACCORD", "Accord ou avenant", "accord|avenant", false},
};

// 'api[ _-]?key' reads 'api key', 'api_key', 'api-key' and 'apikey'; the hyphen stays last in the
// class, where it is a plain character and not a range. The other form reads 'clé API' as well as
// 'clé d'API'.
constexpr ProfileField kInformatiqueFields[] = {
    {"TICKET", "Numéro de ticket", "ticket|incident", false},
    {"UTILISATEUR", "Identifiant utilisateur", "identifiant[ ]+utilisateur|login|utilisateur", true},
    {"CLE_API", "Clé API ou jeton", "cl[ée][ ]+(?:d['’])?api|api[ _-]?key|token|jeton", true},
    {"LICENCE", "Numéro de licence", "licence|license", false},
    {"MACHINE", "Nom de machine", "nom[ ]+de[ ]+(?:la[ ]+)?machine|hostname|nom[ ]+d['’]h[ôo]te", true},
};

// For 'bon de livraison' the first alternative fails at 'bon' and the second takes the three
// words, so the match can cover the whole label; 'livraison' alone uses the first.
constexpr ProfileField kCommercialFields[] = {
    {"CLIENT", "Numéro de client", "client", false},
    {"DEVIS", "Numéro de devis", "devis", false},
    {"COMMANDE", "Numéro de commande", "commande", false},
    {"FACTURE", "Numéro de facture", "facture", false},
    {"OPPORTUNITE", "Numéro d'opportunité", "opportunit[ée]", false},
    {"LIVRAISON", "Numéro de livraison", "livraison|bon[ ]+de[ ]+livraison", false},
};

// 'marché' is taken without the optional 'public' of the local authorities' table, so the two rows
// are separate expressions despite their common code.
constexpr ProfileField kBtpFields[] = {
    {"PC", "Permis de construire", "permis[ ]+de[ ]+construire", true},
    {"CHANTIER", "Numéro de chantier", "chantier", false},
    {"MARCHE", "Numéro de marché", "march[ée]", false},
    {"LOT", "Numéro de lot", "lot", false},
    {"CADASTRE", "Référence cadastrale", "r[ée]f[ée]rence[ ]+cadastrale|cadastre|parcelle", true},
    {"DEVIS", "Numéro de devis", "devis", false},
    {"AFFAIRE", "Numéro d'affaire", "affaire", false},
};

// The RG pattern is written identically, and strong, in four tables: lawyers, company jurists,
// this one and mediators. They share one compiled expression as long as the texts stay equal.
constexpr ProfileField kCommissaireFields[] = {
    {"ACTE", "Numéro d'acte", "acte", false},
    {"RG", "Numéro RG", "r\\.?g\\.?|r[ée]pertoire[ ]+g[ée]n[ée]ral", true},
    {"TITRE", "Titre exécutoire", "titre(?:[ ]+ex[ée]cutoire)?", false},
    {"CREANCE", "Numéro de créance", "cr[ée]ance", false},
    {"CONSTAT", "Numéro de constat", "constat", false},
    {"MINUTE", "Numéro de minute", "minute", false},
};

// 'ent' is so short that it is kept weak, even as 'identifiant ENT'. 'ine' is as short but strong:
// the word boundary before it keeps it from matching at the end of a longer word such as
// 'cuisine'.
constexpr ProfileField kEnseignantFields[] = {
    {"INE", "Numéro INE", "ine", true},
    {"ELEVE", "Numéro d'élève", "[ée]l[èe]ve", false},
    {"ETUDIANT", "Numéro d'étudiant", "[ée]tudiant", false},
    {"PARCOURSUP", "Numéro Parcoursup", "parcoursup", true},
    {"INSCRIPTION", "Numéro d'inscription", "inscription", false},
    {"ENT", "Identifiant ENT", "identifiant[ ]+ent|ent", false},
};

// 'caf' is a second label for the ALLOCATAIRE field, absent from the local authorities' row of
// that code. Only 'mdph' works here without the prefix.
constexpr ProfileField kSocialFields[] = {
    {"ALLOCATAIRE", "Numéro d'allocataire", "allocataire|caf", false},
    {"BENEFICIAIRE", "Numéro de bénéficiaire", "b[ée]n[ée]ficiaire", false},
    {"MDPH", "Numéro MDPH", "mdph", true},
    {"MESURE", "Numéro de mesure", "mesure", false},
    {"AIDE", "Numéro d'aide", "aide", false},
    {"HEBERGEMENT", "Numéro d'hébergement", "h[ée]bergement", false},
};

// 'avis' and 'recommandation' feed one field, so both kinds of number come out under the code
// AVIS.
constexpr ProfileField kMediateurFields[] = {
    {"SAISINE", "Numéro de saisine", "saisine", false},
    {"MEDIATION", "Numéro de médiation", "m[ée]diation", false},
    {"AVIS", "Recommandation ou avis", "recommandation|avis", false},
    {"RECLAMATION", "Numéro de réclamation", "r[ée]clamation", false},
    {"RG", "Numéro RG", "r\\.?g\\.?|r[ée]pertoire[ ]+g[ée]n[ée]ral", true},
};

}  // namespace

// Each row gives the code, the name shown, the summary, the field table and two switches. The
// summary is written by hand and lists the fields in the order of the table, so a field added or
// moved above must be changed here too. The rows with both switches on are the ones whose summary
// ends with 'dates cochées, villes des juridictions'; keep the two in step. The array has a fixed
// size: a row too many does not compile, and kProfileCount must follow any row added or removed.
const std::array<Profile, kProfileCount> PROFILES = {{
    {"avocat", "Avocat",
     "Toque, RG, parquet, minute, rôle, Compte CARPA, instruction, pourvoi, PV, plainte, écrou, affaire ; dates cochées, villes des juridictions.",
     kAvocatFields, true, true},
    {"expert_comptable", "Expert-comptable",
     "TVA intracommunautaire, compte, facture, liasse, URSSAF, Adhérent OGA, Référence unique de mandat (SEPA), chèque, pièce.",
     kExpertComptableFields, false, false},
    {"notaire", "Notaire",
     "CRPCEN, acte, Référence cadastrale, répertoire, formalité, succession, prêt, copropriété.",
     kNotaireFields, false, false},
    {"sante", "Médecin et santé",
     "RPPS, ADELI, FINESS, Identifiant patient (IPP), séjour, ordre, Arrêt de travail, ordonnance, Adhérent mutuelle.",
     kSanteFields, false, false},
    {"rh", "Ressources humaines",
     "Salarié, badge, Bulletin de paie, URSSAF, mutuelle, Titre de séjour, permis, Identifiant France Travail, candidature.",
     kRhFields, false, false},
    {"assurance", "Assureur et courtier",
     "Sinistre, police, adhérent, devis, quittance, expertise.",
     kAssuranceFields, false, false},
    {"formateur", "Formateur",
     "Déclaration d'activité, stagiaire, convention, session, devis, facture, Dossier CPF, attestation, certification.",
     kFormateurFields, false, false},
    {"immobilier", "Immobilier et syndic",
     "Lot, bail, mandat, copropriété, quittance, Compteur (PDL, PCE), Parcelle / cadastre, Permis de construire, locataire.",
     kImmobilierFields, false, false},
    {"gestionnaire", "Gestionnaire",
     "Client, commande, facture, réclamation, ticket, salarié, adhérent, sinistre, Bulletin de paie.",
     kGestionnaireFields, false, false},
    {"banque", "Banque et finance",
     "Compte, prêt, client, chèque, Référence de virement, Référence unique de mandat (SEPA), Code BIC.",
     kBanqueFields, false, false},
    {"collectivite", "Collectivité",
     "Agent, allocataire, fiscal, délibération, marché public, Permis ou autorisation, usager.",
     kCollectiviteFields, false, false},
    {"juriste", "Juriste d'entreprise",
     "Litige, Marque (INPI), brevet, RG, PV ou décision, Accord ou avenant ; dates cochées, villes des juridictions.",
     kJuristeFields, true, true},
    {"informatique", "Informatique",
     "Ticket, Identifiant utilisateur, Clé API ou jeton, licence, Nom de machine.",
     kInformatiqueFields, false, false},
    {"commercial", "Commercial",
     "Client, devis, commande, facture, opportunité, livraison.",
     kCommercialFields, false, false},
    {"btp", "Architecte et BTP",
     "Permis de construire, chantier, marché, lot, Référence cadastrale, devis, affaire.",
     kBtpFields, false, false},
    {"commissaire", "Commissaire de justice",
     "Acte, RG, Titre exécutoire, créance, constat, minute ; dates cochées, villes des juridictions.",
     kCommissaireFields, true, true},
    {"enseignant", "Enseignant",
     "INE, élève, étudiant, Parcoursup, inscription, Identifiant ENT.",
     kEnseignantFields, false, false},
    {"social", "Travailleur social",
     "Allocataire, bénéficiaire, MDPH, mesure, aide, hébergement.",
     kSocialFields, false, false},
    {"mediateur", "Médiateur et conciliateur",
     "Saisine, médiation, Recommandation ou avis, réclamation, RG ; dates cochées, villes des juridictions.",
     kMediateurFields, true, true},
}};

}  // namespace vq::detect
