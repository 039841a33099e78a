#!/usr/bin/python3
"""A fixed corpus for comparing two builds of vq-detect: the sample text,
generated legal text (about 1 MB, and again in decomposed form, where the
exact word boundary serves), the labels of every profession field before
numbers, texts with digits and marks outside ASCII, inputs that make single
patterns work hard, and term lists (none, the sample's, automatic type and
profile, each profile by name).

Usage: make_corpus.py OUT_FOLDER
"""
import os, random, re, sys, unicodedata

out = sys.argv[1]
root = os.path.abspath(os.path.join(os.path.dirname(__file__), "../../.."))
os.makedirs(out, exist_ok=True)
rng = random.Random(18)


def write(name, text):
    with open(os.path.join(out, name), "w", encoding="utf-8", newline="") as f:
        f.write(text)


sample = open(os.path.join(root, "tools/vq-detect/testdata/sample.txt"), encoding="utf-8").read()
write("sample.txt", sample)

first = ["Jean", "Marie", "Claire", "Pierre", "Hélène", "Louis", "Sophie", "Élodie", "Yves", "Anne-Laure"]
last = ["DURAND", "MARTIN", "LEROY", "MOREAU", "LEFEBVRE", "GARNIER", "FAURE", "DUPUIS", "N'DIAYE", "LE GALL"]
streets = ["rue de la République", "avenue Jean Jaurès", "boulevard Voltaire", "place Bellecour", "quai Saint-Antoine"]
towns = ["Lyon", "Paris", "Saint-Étienne", "Le Havre", "Boulogne sur Mer", "Aix-en-Provence"]
months = ["janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre", "octobre",
          "novembre", "décembre"]
prose = ["Attendu que les parties ont été régulièrement convoquées à l'audience. ",
         "Il ressort des pièces versées aux débats que le contrat a été exécuté. ",
         "La juridiction observe que les sommes réclamées ne sont pas contestées. ",
         "En conséquence, la demande formée à ce titre sera rejetée. "]


def person():
    return f"{rng.choice(first)} {rng.choice(last)}"


def paragraph():
    k = rng.randrange(6)
    date = f"{rng.randint(1, 28)} {rng.choice(months)} {rng.randint(1950, 2024)}"
    if k == 0:
        return (f"Monsieur {person()}, demeurant {rng.randint(1, 120)} {rng.choice(streets)}, "
                f"{rng.randint(10000, 95999)} {rng.choice(towns)}, né le {date}. {rng.choice(prose)}\n")
    if k == 1:
        return (f"Maître {person()} a été entendu le {date} ; tél. 0{rng.randint(1, 7)} "
                f"{rng.randint(10, 99)} {rng.randint(10, 99)} {rng.randint(10, 99)} {rng.randint(10, 99)}. "
                f"Courriel : {rng.choice(first).lower()}.{rng.choice(last).lower()}@exemple.fr\n")
    if k == 2:
        return (f"Virement sur le compte FR76 3000 6000 0112 3456 7890 {rng.randint(100, 999)} le "
                f"{rng.randint(1, 28):02d}/{rng.randint(1, 12):02d}/{rng.randint(1990, 2024)}. "
                f"SIRET 732 829 320 00074, RCS Lyon 732 829 320. {rng.choice(prose)}\n")
    if k == 3:
        return (f"La société DUPONT BATIMENT SAS, représentée par {person()}, gérant, "
                f"n° RG {rng.randint(10, 24)}/{rng.randint(10000, 99999)}. {rng.choice(prose)}\n")
    if k == 4:
        return (f"Madame {person()}, née à {rng.choice(towns)} (42), de nationalité française, "
                f"immatriculée {rng.randint(1, 2)} 85 03 75 {rng.randint(100, 999)} {rng.randint(100, 999)} "
                f"{rng.randint(10, 97)}, véhicule AB-{rng.randint(100, 999)}-CD. {rng.choice(prose)}\n")
    return f"{rng.choice(prose)}{rng.choice(prose)}Messieurs {rng.choice(last)}, {rng.choice(last)} et {rng.choice(last)}.\n"


legal = []
size = 0
while size < 1_000_000:
    p = paragraph()
    legal.append(p)
    size += len(p.encode("utf-8"))
legal = "".join(legal)
write("legal_1mb.txt", legal)
write("legal_nfd.txt", unicodedata.normalize("NFD", legal[:300_000]))

# Every profession field's label before a number, in the forms the field
# expressions read, and the same words with nothing after them.
profiles = open(os.path.join(root, "core/detect/src/profiles.cpp"), encoding="utf-8").read()
labels = re.findall(r'\{"([A-Z_0-9]+)", "([^"]*)", "[^"]*", (?:true|false)\}', profiles)
lines = []
for i, (code, label) in enumerate(labels):
    number = f"{code[:2]}-{1000 + i}"
    words = label.lower()
    lines.append(f"{label} : {number}\n")
    lines.append(f"n° de {words} {number}, puis {words} n° {number}.\n")
    lines.append(f"Le {words} dont il est question.\n")
    lines.append(f"référence {words}\n  {number}\n")
write("fields.txt", "".join(lines) * 20)

write("unicode.txt",
      "Dossier n° １２３４５, montant ２５ € ; surface 12 m² ; réf. ٣٤٥٦٧٨.\n"
      "Mme He\u0301le\u0300ne MARTIN, ZWJ a\u200db, undertie a\u203fb, Ⓐ 75001 Ⓑ Paris.\n"
      "Le 12 mars 2024, M. Jean DURAND, 3 rue des Lilas, 69001 Lyon.\n" * 50)

patho = {
    "first_names.txt": "Jean " * 4000 + "x",
    "civility.txt": "M. Jean de " * 4000,
    "postal.txt": "75001 " + "A-" * 2000 + "Añ",
    "digits.txt": "0" * 100000,
    "cards.txt": "1234 " * 20000,
    "labels.txt": "numéro de dossier de la " * 4000,
    "addresses.txt": "12 rue des Lilas\nBâtiment B " * 5000,
}
for name, text in patho.items():
    write(name, text)

write("terms_none.txt", "")
write("terms_sample.txt", open(os.path.join(root, "tools/vq-detect/testdata/sample_terms.txt"),
                                encoding="utf-8").read())
write("terms_auto.txt", "doctype\x1fauto\nprofil\x1fauto\npersonne\x1fDupuis\n")
for pid in re.findall(r'^    \{"([a-z_]+)", "', profiles, re.M):
    write(f"terms_profil_{pid}.txt", f"profil\x1f{pid}\ndoctype\x1fauto\n")
