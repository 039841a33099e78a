// Generated once from the reference tables; edit by hand only with care: the
// texts are shown to users and compared byte for byte.
#include "vq/detect/catalogue.h"

namespace vq::detect {
namespace {

using namespace std::string_view_literals;

// Keywords are looked up in folded text, so in all these lists they must be lower case and without
// accents. Each counts once, by its first occurrence: 5 points if that ends within the first 700
// characters, otherwise 2. A type needs 5 points, so one keyword near the top is enough, while
// further down it takes three (6 points), as two give only 4.
constexpr std::string_view kContratKeywords[] = {
    "entre les soussignes",
    "il a ete convenu",
    "contrat de",
    "convention de",
    "le present contrat",
    "fait en deux exemplaires",
    "ci-apres denomme",
};

// Single common words such as "associes" weigh as much as long phrases, because the score ignores
// keyword length.
constexpr std::string_view kStatutsKeywords[] = {
    "statuts",
    "objet social",
    "capital social",
    "associes",
    "siege social",
    "gerance",
};

// A heading "Procès-verbal de l'assemblée générale" matches the first two entries for 10 points.
// It also holds the "proces-verbal" of kPvConstatKeywords, which gets 5, so the longer phrases
// decide.
constexpr std::string_view kPvAgKeywords[] = {
    "proces-verbal de l'assemblee",
    "assemblee generale",
    "ordre du jour",
    "resolution",
    "quorum",
};

// "plaise au tribunal" and "par ces motifs" are also in kConclusionsKeywords. A text with only
// these scores the same for both types, and the tie goes to this one, which comes first in
// kJuridiqueTypes.
constexpr std::string_view kAssignationKeywords[] = {
    "assignation",
    "a comparaitre",
    "plaise au tribunal",
    "par ces motifs",
    "commissaire de justice",
};

// To win over an assignation, a text needs more from the entries that are not shared, such as
// "conclusions" or "bordereau de pieces".
constexpr std::string_view kConclusionsKeywords[] = {
    "conclusions",
    "plaise a la cour",
    "plaise au tribunal",
    "par ces motifs",
    "rg n",
    "bordereau de pieces",
};

// "ordonnance" is also a medical keyword. Alone near the top it gives 5 points to each type, and
// this one wins because its family comes first.
constexpr std::string_view kDecisionKeywords[] = {
    "au nom du peuple francais",
    "jugement",
    "arret",
    "ordonnance",
    "le tribunal",
    "la cour",
    "statuant",
    "dispositif",
};

// "reference cadastrale" does not contain "cadastre", so the two entries score independently.
constexpr std::string_view kActeNotarieKeywords[] = {
    "par-devant",
    "notaire",
    "comparants",
    "acte authentique",
    "reference cadastrale",
    "cadastre",
    "minute",
};

// "loyer" also occurs inside the "quittance de loyer" of kEtatLieuxKeywords, so a rent receipt
// earns points here too.
constexpr std::string_view kBailKeywords[] = {
    "bail",
    "bailleur",
    "locataire",
    "preneur",
    "depot de garantie",
    "loyer",
};

constexpr std::string_view kPvConstatKeywords[] = {
    "proces-verbal",
    "proces verbal de constat",
    "constatons",
    "avons constate",
    "infraction",
};

// Matching is literal, so the noun and the verb form each need an entry. A letter using both near
// the top gets 10 points.
constexpr std::string_view kMiseEnDemeureKeywords[] = {
    "mise en demeure",
    "mettre en demeure",
    "faute de quoi",
    "dans un delai de",
    "lettre recommandee",
};

// A title giving the full name followed by "(CGV)" matches two entries and scores 10.
constexpr std::string_view kCgvKeywords[] = {
    "conditions generales de vente",
    "conditions generales d'utilisation",
    "cgv",
    "droit de retractation",
};

// Overlapping entries both count: "saisine du médiateur de" at the top matches the second and the
// third for 10 points.
constexpr std::string_view kReclamationKeywords[] = {
    "reclamation",
    "saisine du mediateur",
    "mediateur de",
    "numero client",
    "litige",
};

// "avis du mediateur" does not contain "le mediateur", so the third entry adds points only when
// the text also names him that way.
constexpr std::string_view kAvisMediateurKeywords[] = {
    "recommandation du mediateur",
    "avis du mediateur",
    "le mediateur",
    "proposition de solution",
};

constexpr std::string_view kProtocoleKeywords[] = {
    "protocole d'accord",
    "transaction",
    "concessions reciproques",
    "article 2044",
};

// The first two entries are alternative titles, and either one near the top reaches the minimum
// alone.
constexpr std::string_view kBulletinPaieKeywords[] = {
    "bulletin de paie",
    "bulletin de salaire",
    "salaire brut",
    "net a payer",
    "cotisations",
    "matricule",
};

// "contrat de travail" contains the "contrat de" of kContratKeywords, so the title alone ties at 5
// and goes to the general contract. Any further entry settles it: "le salarié" in the body makes 7
// against 5.
constexpr std::string_view kContratTravailKeywords[] = {
    "contrat de travail",
    "contrat a duree",
    "periode d'essai",
    "le salarie",
    "l'employeur",
    "convention collective",
};

// "compte rendu d'entretien" also gives "compte rendu" its points in kCompteRenduKeywords. On an
// equal score the interview wins, since its family precedes the medical one.
constexpr std::string_view kEntretienKeywords[] = {
    "entretien prealable",
    "entretien annuel",
    "entretien professionnel",
    "compte rendu d'entretien",
};

constexpr std::string_view kAttestationRhKeywords[] = {
    "certificat de travail",
    "attestation employeur",
    "attestation france travail",
    "solde de tout compte",
};

// "compte rendu" is also part of the titles of interviews and meetings, so the clinical words
// below it are what set a medical report apart.
constexpr std::string_view kCompteRenduKeywords[] = {
    "compte rendu",
    "patient",
    "antecedents",
    "examen clinique",
    "diagnostic",
    "hospitalisation",
    "consultation",
};

// "posologie" in the body is enough to beat a court order: with "ordonnance" at the top the scores
// are 7 and 5.
constexpr std::string_view kOrdonnanceMedKeywords[] = {
    "ordonnance",
    "posologie",
    "comprimes",
    "renouvellement",
    "rpps",
};

// "arret de travail" contains the "arret" of kDecisionKeywords, which wins a tie at 5. "certificat
// medical" or another entry here has to tip the balance.
constexpr std::string_view kCertificatMedKeywords[] = {
    "certificat medical",
    "arret de travail",
    "certifie avoir examine",
    "itt",
};

constexpr std::string_view kFactureKeywords[] = {
    "facture",
    "devis",
    "total ttc",
    "total ht",
    "tva",
    "conditions de paiement",
};

// "iban" and "bic" also appear on invoices. Found only further down they add 4 points, which is
// not enough without another entry.
constexpr std::string_view kReleveKeywords[] = {
    "releve de compte",
    "solde crediteur",
    "solde debiteur",
    "operations",
    "iban",
    "bic",
};

constexpr std::string_view kBilanKeywords[] = {
    "bilan",
    "compte de resultat",
    "liasse fiscale",
    "exercice clos",
    "actif",
    "passif",
};

// The first entry contains the second, so a heading "Déclaration de sinistre" scores 10, twice
// what "sinistre" alone would give.
constexpr std::string_view kSinistreKeywords[] = {
    "declaration de sinistre",
    "sinistre",
    "expertise",
    "constat amiable",
    "assure",
    "numero de police",
};

constexpr std::string_view kContratAssuranceKeywords[] = {
    "conditions particulieres",
    "souscripteur",
    "garanties",
    "avenant",
    "prime",
};

constexpr std::string_view kCompromisKeywords[] = {
    "compromis de vente",
    "promesse de vente",
    "acquereur",
    "vendeur",
    "condition suspensive",
};

// With only three entries, a text that has them all beyond the prefix just passes, with 6 points.
constexpr std::string_view kEtatLieuxKeywords[] = {
    "etat des lieux",
    "quittance de loyer",
    "releve des compteurs",
};

constexpr std::string_view kDossierSocialKeywords[] = {
    "rapport social",
    "evaluation sociale",
    "beneficiaire",
    "caf",
    "allocataire",
    "accompagnement",
};

// "attestation" also lies within longer entries of other lists. On a tie it loses to
// kAttestationRhKeywords, whose family is earlier, and wins over kFormationKeywords, whose family
// is later.
constexpr std::string_view kCourrierAdminKeywords[] = {
    "administre",
    "arrete",
    "deliberation",
    "attestation",
    "mairie",
    "prefecture",
};

constexpr std::string_view kBulletinScolaireKeywords[] = {
    "bulletin scolaire",
    "appreciation",
    "moyenne",
    "conseil de classe",
    "eleve",
};

// "convention de formation" and "convention de stage" contain the "convention de" of the general
// contract, which wins at equal score. "stagiaire" in the body lifts this type to 7 against 5.
constexpr std::string_view kFormationKeywords[] = {
    "convention de formation",
    "convention de stage",
    "stagiaire",
    "attestation de formation",
    "organisme de formation",
};

// The title alone ties with the medical "compte rendu" at 5 and loses, because that family comes
// first. "participants" or "ordre du jour" makes the difference.
constexpr std::string_view kCrReunionKeywords[] = {
    "compte rendu de reunion",
    "participants",
    "ordre du jour",
    "actions a mener",
    "prochaine reunion",
};

constexpr std::string_view kTechniqueKeywords[] = {
    "adresse ip",
    "serveur",
    "log",
    "ticket",
    "utilisateur",
    "configuration",
};

// This family's score is halved with integer division, so two entries near the top are needed: 10
// becomes 5, whereas 5 + 2 = 7 becomes 3 and is refused. The last three entries keep the space
// before the colon, as it is part of what is matched.
constexpr std::string_view kCourrierKeywords[] = {
    "madame, monsieur",
    "veuillez agreer",
    "cordialement",
    "objet :",
    "de :",
    "a :",
};

// Each row gives the id, the label, the summary shown to the user, the keywords, the fallback
// profile and whether all dates are ticked. The profile id is used only when the profile setting
// is "auto" and the text itself points to no profile. Row order matters: among equal scores the
// earliest row wins, so "contrat" at the head wins every tie it is part of.
constexpr DocType kJuridiqueTypes[] = {
    {"contrat", "Contrat",
     "Les parties sont masquées : noms, sociétés, numéros SIREN, adresses, coordonnées, référence du contrat. Les dates de signature, les clauses et les montants restent lisibles.",
     kContratKeywords, "juriste"sv, false},
    {"statuts", "Statuts de société",
     "Les associés, dirigeants et leurs adresses sont masqués. Les articles, le capital et l'objet social restent lisibles.",
     kStatutsKeywords, "juriste"sv, false},
    {"pv_ag", "Procès-verbal d'assemblée",
     "Les participants et leurs votes nominatifs sont masqués. Les résolutions et la date de l'assemblée restent lisibles.",
     kPvAgKeywords, "juriste"sv, false},
    {"assignation", "Assignation",
     "Les parties, avocats, huissiers, adresses et références de procédure sont masqués, ainsi que les dates qui situent l'affaire.",
     kAssignationKeywords, "avocat"sv, true},
    {"conclusions", "Conclusions",
     "Les parties, conseils, numéros RG et dates de procédure sont masqués. L'argumentation et les textes cités restent lisibles.",
     kConclusionsKeywords, "avocat"sv, true},
    {"decision", "Jugement, arrêt, ordonnance",
     "Les parties, témoins, magistrats et greffiers, les numéros de procédure et les dates sont masqués. Les motifs et le dispositif restent lisibles.",
     kDecisionKeywords, "avocat"sv, true},
    {"acte_notarie", "Acte notarié",
     "Les comparants, références cadastrales, adresses et numéros d'acte sont masqués. Les clauses et les prix restent lisibles.",
     kActeNotarieKeywords, "notaire"sv, false},
    {"bail", "Bail",
     "Le bailleur, le locataire, l'adresse du logement et les garants sont masqués. Le loyer, la durée et les clauses restent lisibles.",
     kBailKeywords, "immobilier"sv, false},
    {"pv_constat", "Procès-verbal (constat, réunion, infraction)",
     "Les personnes présentes, les lieux précis et les dates sont masqués. Les constatations restent lisibles.",
     kPvConstatKeywords, "commissaire"sv, true},
    {"mise_en_demeure", "Mise en demeure",
     "L'expéditeur, le destinataire, leurs adresses et les références sont masqués. Les sommes et délais restent lisibles.",
     kMiseEnDemeureKeywords, "avocat"sv, false},
    {"cgv", "Conditions générales de vente",
     "Seules les coordonnées de la société et de ses contacts sont masquées. Les clauses restent lisibles.",
     kCgvKeywords, "juriste"sv, false},
    {"reclamation", "Réclamation, saisine du médiateur",
     "Le réclamant, l'entreprise visée, les numéros de client et de dossier sont masqués. Le litige reste lisible.",
     kReclamationKeywords, "mediateur"sv, false},
    {"avis_mediateur", "Avis ou recommandation du médiateur",
     "Les parties, références de dossier et dates sont masquées. L'analyse et la recommandation restent lisibles.",
     kAvisMediateurKeywords, "mediateur"sv, true},
    {"protocole", "Protocole d'accord, transaction",
     "Les parties, leurs conseils et les références sont masqués. Les concessions et montants restent lisibles.",
     kProtocoleKeywords, "avocat"sv, false},
};

// Type ids must be unique across all the families, because doctype_by_id stops at the first match.
// Hence "contrat_travail" here beside the "contrat" above.
constexpr DocType kRhTypes[] = {
    {"bulletin_paie", "Bulletin de paie",
     "Le salarié, son matricule, son n° de sécurité sociale et l'employeur sont masqués. Les rubriques et montants restent lisibles.",
     kBulletinPaieKeywords, "rh"sv, false},
    {"contrat_travail", "Contrat de travail",
     "Le salarié, l'employeur, leurs adresses et identifiants sont masqués. Le poste, la rémunération et les clauses restent lisibles.",
     kContratTravailKeywords, "rh"sv, false},
    {"entretien", "Compte rendu d'entretien",
     "Les participants et les dates sont masqués. Les échanges restent lisibles.",
     kEntretienKeywords, "rh"sv, true},
    {"attestation_rh", "Attestation, certificat de travail",
     "Le salarié, l'employeur et les identifiants sont masqués. Les périodes d'emploi restent lisibles.",
     kAttestationRhKeywords, "rh"sv, false},
};

// The final true makes tick_dates check every date finding, even if the active profile does not
// ask for it.
constexpr DocType kSanteTypes[] = {
    {"compte_rendu", "Compte rendu médical",
     "Le patient, les soignants, les numéros (IPP, RPPS, sécurité sociale) et toutes les dates sont masqués. Les observations restent lisibles.",
     kCompteRenduKeywords, "sante"sv, true},
    {"ordonnance_med", "Ordonnance",
     "Le patient, le prescripteur et leurs numéros sont masqués. Les traitements restent lisibles.",
     kOrdonnanceMedKeywords, "sante"sv, true},
    {"certificat_med", "Certificat médical, arrêt de travail",
     "Le patient, le médecin et les dates sont masqués.",
     kCertificatMedKeywords, "sante"sv, true},
};

// A final false does not keep dates unticked: an active profile with dates_checked still ticks
// them, and add_date ticks birth dates by itself.
constexpr DocType kFinanceTypes[] = {
    {"facture", "Facture, devis",
     "Le client, le fournisseur, leurs identifiants (SIRET, TVA, IBAN) et les numéros de facture sont masqués. Les montants restent lisibles.",
     kFactureKeywords, "expert_comptable"sv, false},
    {"releve", "Relevé bancaire",
     "Le titulaire, l'IBAN et les contreparties nommées sont masqués. Les montants et dates d'opération restent lisibles.",
     kReleveKeywords, "banque"sv, false},
    {"bilan", "Bilan, liasse fiscale",
     "La société, ses dirigeants et identifiants sont masqués. Les comptes restent lisibles.",
     kBilanKeywords, "expert_comptable"sv, false},
};

// The two rows share a fallback profile but not the date flag, so the type chosen can change which
// dates are ticked.
constexpr DocType kAssuranceTypes[] = {
    {"sinistre", "Déclaration de sinistre, expertise",
     "L'assuré, les tiers, les numéros de police et de sinistre, les plaques et les dates sont masqués. Les circonstances restent lisibles.",
     kSinistreKeywords, "assurance"sv, true},
    {"contrat_assurance", "Contrat, avenant",
     "Le souscripteur, les bénéficiaires et les numéros de contrat sont masqués. Les garanties restent lisibles.",
     kContratAssuranceKeywords, "assurance"sv, false},
};

constexpr DocType kImmobilierTypes[] = {
    {"compromis", "Compromis, promesse de vente",
     "Vendeurs, acquéreurs, adresse du bien et références cadastrales sont masqués. Le prix et les conditions restent lisibles.",
     kCompromisKeywords, "immobilier"sv, false},
    {"etat_lieux", "État des lieux, quittance",
     "Le bailleur, le locataire et l'adresse sont masqués.",
     kEtatLieuxKeywords, "immobilier"sv, false},
};

constexpr DocType kAdministratifTypes[] = {
    {"dossier_social", "Dossier social, rapport",
     "La personne accompagnée, sa famille, les numéros (CAF, sécurité sociale) et les dates sont masqués.",
     kDossierSocialKeywords, "social"sv, true},
    {"courrier_admin", "Courrier administratif, attestation",
     "L'administré, les agents nommés et les numéros de dossier sont masqués.",
     kCourrierAdminKeywords, "collectivite"sv, false},
};

constexpr DocType kEducationTypes[] = {
    {"bulletin_scolaire", "Bulletin, appréciations",
     "L'élève, sa famille et les identifiants (INE) sont masqués. Les notes et appréciations restent lisibles.",
     kBulletinScolaireKeywords, "enseignant"sv, false},
    {"formation", "Convention, attestation de formation",
     "Le stagiaire, l'organisme et les numéros sont masqués. Le programme reste lisible.",
     kFormationKeywords, "formateur"sv, false},
};

// With nullopt there is no fallback: a meeting report whose text points to no profile is left
// without one under "auto".
constexpr DocType kTechniqueTypes[] = {
    {"cr_reunion", "Compte rendu de réunion",
     "Les participants et leurs coordonnées sont masqués. Les décisions restent lisibles.",
     kCrReunionKeywords, std::nullopt, false},
    {"technique", "Document technique, journaux",
     "Les personnes, adresses IP et MAC, identifiants et e-mails sont masqués.",
     kTechniqueKeywords, "informatique"sv, false},
};

// Without a fallback profile, a letter gets one under "auto" only from fields found in its text.
constexpr DocType kCorrespondanceTypes[] = {
    {"courrier", "Courrier, e-mail",
     "L'expéditeur, le destinataire, leurs adresses et contacts sont masqués. Le contenu reste lisible.",
     kCourrierKeywords, std::nullopt, false},
};

}  // namespace

// This order is the one in which types are scored, and a later type must score strictly more to
// replace an earlier one, so moving a family changes how ties end. The id "correspondance" is
// compared literally in type_score, and renaming it would stop the halving of letter scores. Keep
// kDocFamilyCount equal to the number of rows: too many rows do not compile, and too few leave a
// family with no types.
const std::array<DocFamily, kDocFamilyCount> DOC_FAMILIES = {{
    {"juridique", "Juridique", kJuridiqueTypes},
    {"rh", "Ressources humaines", kRhTypes},
    {"sante", "Santé", kSanteTypes},
    {"finance", "Finance et comptabilité", kFinanceTypes},
    {"assurance", "Assurance", kAssuranceTypes},
    {"immobilier", "Immobilier", kImmobilierTypes},
    {"administratif", "Administratif et social", kAdministratifTypes},
    {"education", "Formation et éducation", kEducationTypes},
    {"technique", "Technique et projet", kTechniqueTypes},
    {"correspondance", "Correspondance", kCorrespondanceTypes},
}};

}  // namespace vq::detect
