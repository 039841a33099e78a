#!/usr/bin/python3
"""A set of documents as people send them (e-mail threads with signatures
and quoted replies, meeting minutes with attendance lists, chat exports,
accident claims and police statements, CVs, HR letters, tradespeople's
quotes, civil-status extracts), with the person names planted in them and
look-alikes that are no person (streets, institutions, brands, titles,
common words).

Writes OUT/doc_NNN.txt and OUT/planted.json: for each document, the byte
spans of every planted name occurrence and of every look-alike.

Usage: make_documents.py OUT [COUNT] [SEED]
"""
import json
import os
import random
import sys

out = sys.argv[1]
count = int(sys.argv[2]) if len(sys.argv) > 2 else 60
rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 40)
os.makedirs(out, exist_ok=True)

# First names and surnames by origin, as they are written in France.
ORIGINS = {
    "france": (["Camille", "Julien", "Hélène", "Thomas", "Margaux", "Nicolas", "Chloé", "Guillaume", "Élise",
                "Baptiste", "Anaïs", "Romain", "Solène", "Mathis", "Gaëlle", "Corentin", "Maëlys", "Loïc"],
               ["Lefèvre", "Perrichon", "Garnier", "Moreau", "Lemarchand", "Rousseau", "Chevalier", "Fontaine",
                "Girard", "Bonnet", "Dumas", "Lacombe", "Marchal", "Guérin", "Tessier", "Vasseur"]),
    "maghreb": (["Mehdi", "Nadia", "Karim", "Yasmine", "Sofiane", "Samira", "Rachid", "Leïla", "Bilal", "Inès",
                 "Nassim", "Soraya", "Walid", "Amel", "Hichem", "Kenza"],
                ["Bouzid", "Benali", "Haddad", "Belkacem", "Mansouri", "Cherif", "Amrani", "Saidi", "Brahimi",
                 "Bensaïd", "Zerrouki", "Khelifi", "Meziane", "Ouali", "Tahri"]),
    "africa": (["Binta", "Aminata", "Moussa", "Mamadou", "Fatoumata", "Ousmane", "Awa", "Ibrahima", "Kadiatou",
                "Seydou", "Mariama", "Boubacar", "Kwame", "Aïssatou", "Lamine"],
               ["N'Diaye", "Diallo", "Traoré", "Koné", "Diop", "Sow", "Camara", "Cissé", "Sylla", "Keïta", "Fofana",
                "Coulibaly", "Mensah", "Touré", "Ba"]),
    "portugal": (["Joana", "Tiago", "Rui", "Inês", "Duarte", "Beatriz", "Gonçalo", "Mariana", "Rodrigo", "Catarina",
                  "João", "Filipa", "Nuno", "Rita"],
                 ["Ferraz", "Ferreira", "da Silveira", "Gonçalves", "Rodrigues", "Carvalho", "Pereira", "dos Santos",
                  "Monteiro", "Teixeira", "Correia", "Mendes", "Lopes", "Pinto"]),
    "vietnam": (["Tuan", "Linh", "Minh", "Hoa", "Quang", "Thanh", "Lan", "Duc", "Ngoc", "Hung", "Huong", "Anh"],
                ["Nguyen", "Tran", "Pham", "Le", "Hoang", "Vo", "Dang", "Bui", "Do", "Ngo", "Duong", "Ly"]),
    "turkey": (["Emre", "Elif", "Burak", "Zeynep", "Mehmet", "Esra", "Kemal", "Özge", "Cem", "Ayşe", "Yusuf",
                "Merve", "Hakan"],
               ["Öztürk", "Yılmaz", "Demir", "Kaya", "Çelik", "Şahin", "Yıldız", "Aydın", "Arslan", "Doğan",
                "Koç", "Kurt"]),
}

# What is no person, written as documents write it.
LOOK_ALIKES = [
    "avenue Jean Jaurès", "rue Victor Hugo", "boulevard Pierre Brossolette", "place Charles de Gaulle",
    "lycée Marie Curie", "collège Jean Moulin", "l'hôpital Édouard Herriot", "Université Claude Bernard",
    "la clinique Pasteur", "le stade Pierre Mauroy", "la Fondation Abbé Pierre", "les produits Yves Rocher",
    "un parfum Christian Dior", "Monsieur le Président", "Madame la Directrice", "la Pierre Philosophale",
    "une Rose des sables", "Rose et Pierre", "la gare Saint-Charles", "salle Georges Brassens",
    "la Marine Nationale", "France Travail", "le Crédit Agricole", "Conditions Générales de Vente",
]

# Ordinary text around the names: headings in title case, sentences that
# open on a capitalised word, towns, months.
PROSE = [
    "Ordre du Jour : Budget Prévisionnel et Questions Diverses.",
    "Conformément aux Conditions Générales, le paiement intervient sous trente jours.",
    "Mardi Prochain, la réunion se tiendra à Saint-Étienne puis à Lyon.",
    "Suite à votre demande, Le Service Client a transmis le dossier.",
    "Pièces Jointes : Attestation Employeur, Relevé d'Identité Bancaire.",
    "Nous restons à votre disposition pour tout complément d'information.",
    "La Direction Régionale valide le Plan de Formation pour Mars et Avril.",
    "Merci de confirmer votre présence avant Jeudi Midi.",
    "Les teintes Rose Bonbon et Prune Rouge du catalogue sont épuisées.",
    "Le matériel vient de chez Leroy Merlin, livré à l'Hôtel Marcel Dassault.",
    "Diplômée de Claude Bernard Lyon 1, elle a rejoint Notre Dame de Paris.",
    "Vu la Loi Informatique et Libertés, vous disposez d'un droit d'accès.",
]


def person(origin=None):
    o = origin or rng.choice(list(ORIGINS))
    first, last = ORIGINS[o]
    return rng.choice(first), rng.choice(last)


def caps(surname):
    return surname.upper()


class Doc:
    def __init__(self):
        self.parts = []
        self.names = []
        self.look = []
        self.size = 0

    def text(self, s):
        self.parts.append(s)
        self.size += len(s.encode("utf-8"))

    def name(self, s):
        b = len(s.encode("utf-8"))
        self.names.append([self.size, self.size + b])
        self.text(s)

    def look_alike(self, s):
        b = len(s.encode("utf-8"))
        self.look.append([self.size, self.size + b])
        self.text(s)


def written(first, last):
    """One of the ways people write a full name."""
    k = rng.randrange(4)
    if k == 0:
        return f"{first} {last}"
    if k == 1:
        return f"{first} {caps(last)}"
    if k == 2:
        return f"{caps(last)} {first}"
    return f"{first} {last}"


def email_thread(d):
    a, b, c = person(), person(), person()
    d.text("De : ")
    d.name(f"{a[0]} {a[1]}")
    d.text(f" <{a[0].lower()}.x@exemple.fr>\nÀ : ")
    d.name(f"{b[0]} {b[1]}")
    d.text("; ")
    d.name(f"{c[0]} {c[1]}")
    d.text("\nObjet : Point sur le dossier\n\nBonjour ")
    d.name(b[0])
    d.text(",\n\nJe reviens vers vous après notre réunion au ")
    d.look_alike(rng.choice(LOOK_ALIKES))
    d.text(". Comme convenu, ")
    d.name(written(*c))
    d.text(" vous enverra le compte rendu avant vendredi. Le devis de l'entreprise est joint.\n\n")
    d.text(rng.choice(["Cordialement,", "Bien à vous,", "Bonne journée,", "Bien cordialement,"]) + "\n")
    d.name(f"{a[0]} {a[1]}")
    d.text("\nChargée de clientèle\nTél. 06 12 34 56 78\n\n")
    d.text("> Le 12/03/2024 à 09:15, ")
    d.name(f"{b[0]} {b[1]}")
    d.text(" a écrit :\n> Merci pour votre retour, je vois cela avec ")
    d.name(written(*person()))
    d.text(".\n")


def minutes(d):
    d.text("COMPTE RENDU DE RÉUNION DU 4 AVRIL 2024\n\nPrésents : ")
    for i in range(rng.randint(3, 5)):
        if i:
            d.text(", ")
        d.name(" ".join(person()))
    d.text("\nExcusés :\n")
    for _ in range(2):
        d.text("- ")
        d.name(" ".join(person()))
        d.text("\n")
    d.text("Secrétaire de séance : ")
    d.name(" ".join(person()))
    d.text("\n\n1. Travaux de la ")
    d.look_alike(rng.choice(LOOK_ALIKES))
    d.text("\nLe chantier avance. ")
    d.name(written(*person()))
    d.text(" présente le budget ; ")
    d.look_alike("Monsieur le Président")
    d.text(" rappelle les délais.\n")


def chat(d):
    people = [person() for _ in range(3)]
    for i in range(6):
        p = people[i % 3]
        d.text(f"[1{i}/05/2024 1{i}:0{i}] ")
        d.name(p[0] if i % 2 else f"{p[0]} {p[1]}")
        d.text(" : " + rng.choice(["on se voit demain ?", "ok pour moi", "je passe à la gare", "merci !",
                                    "le rendez-vous est avancé", "je t'envoie le document"]) + "\n")


def claim(d):
    a, b = person(), person()
    d.text("CONSTAT AMIABLE D'ACCIDENT\nConducteur : ")
    d.name(f"{caps(a[1])} {a[0]}")
    d.text("\nAssuré : ")
    d.name(f"{a[0]} {caps(a[1])}")
    d.text("\nTémoin : ")
    d.name(f"{b[0]} {b[1]}")
    d.text("\nCirconstances : le véhicule sortait de l'")
    d.look_alike(rng.choice(["avenue Jean Jaurès", "rue Victor Hugo", "boulevard Pierre Brossolette"]))
    d.text(". Je me nomme ")
    d.name(f"{caps(b[1])} {b[0]}")
    d.text(" et j'ai tout vu.\n")


def statement(d):
    a = person()
    d.text("PROCÈS-VERBAL D'AUDITION\nDéclarant : ")
    d.name(f"{caps(a[1])} {a[0]}")
    d.text("\nQuestion : que s'est-il passé ?\nRéponse : j'étais avec ")
    d.name(written(*person()))
    d.text(" devant ")
    d.look_alike(rng.choice(LOOK_ALIKES))
    d.text(". Mis en cause : ")
    d.name(" ".join(person()))
    d.text("\n")


def cv(d):
    a = person()
    d.name(f"{a[0]} {caps(a[1])}")
    d.text("\nIngénieure d'études\n\nEXPÉRIENCE\n2019-2024 : Chef de projet chez ")
    d.look_alike(rng.choice(["les produits Yves Rocher", "un parfum Christian Dior"]))
    d.text("\nFORMATION\nMaster, ")
    d.look_alike(rng.choice(["Université Claude Bernard", "lycée Marie Curie", "collège Jean Moulin"]))
    d.text("\nRéférences : ")
    d.name(" ".join(person()))
    d.text(", directrice.\n")


def hr_letter(d):
    a, b = person(), person()
    d.text("Objet : Convocation à un entretien\n\nChère ")
    d.name(a[0])
    d.text(",\n\nNous vous prions de vous présenter le 3 juin au bureau de ")
    d.name(written(*b))
    d.text(", responsable des ressources humaines, ")
    d.look_alike(rng.choice(LOOK_ALIKES))
    d.text(".\n\nBien à vous,\n")
    d.name(f"{b[0]} {b[1]}")
    d.text("\nDirectrice des ressources humaines\n")


def quote(d):
    a = person()
    d.text("DEVIS N° 2024-118\nPlomberie Chauffage\nClient : ")
    d.name(f"{a[0]} {a[1]}")
    d.text("\nChantier : ")
    d.look_alike(rng.choice(["avenue Jean Jaurès", "rue Victor Hugo"]))
    d.text("\nRemplacement du chauffe-eau, main d'œuvre comprise.\nTotal TTC : 1 240,00 €\n")


def civil_status(d):
    a, b, c = person(), person(), person()
    d.text("EXTRAIT D'ACTE DE NAISSANCE\nLe quatre mars deux mille dix est né ")
    d.name(f"{a[0]} {caps(a[1])}")
    d.text(", fils de ")
    d.name(f"{b[0]} {caps(a[1])}")
    d.text(" et de ")
    d.name(f"{c[0]} {caps(c[1])}")
    d.text(", son épouse.\nOfficier de l'état civil : ")
    d.name(" ".join(person()))
    d.text("\n")


def with_prose(kind):
    def make(d):
        d.text(rng.choice(PROSE) + "\n")
        kind(d)
        d.text(rng.choice(PROSE) + " " + rng.choice(PROSE) + "\n")
    make.__name__ = kind.__name__
    return make


KINDS = [email_thread, minutes, chat, claim, statement, cv, hr_letter, quote, civil_status]
planted = {}
for i in range(count):
    d = Doc()
    with_prose(KINDS[i % len(KINDS)])(d)
    name = f"doc_{i:03d}.txt"
    with open(os.path.join(out, name), "w", encoding="utf-8") as f:
        f.write("".join(d.parts))
    planted[name] = {"kind": KINDS[i % len(KINDS)].__name__, "names": d.names, "look_alikes": d.look}
with open(os.path.join(out, "planted.json"), "w", encoding="utf-8") as f:
    json.dump(planted, f, ensure_ascii=False, indent=1)
