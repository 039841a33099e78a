#!/usr/bin/python3
"""The sample document: a one-page letter of fictitious data of several kinds
(names, address, telephone, e-mail, date of birth, social-security number and
IBAN with valid keys, SIRET), drawn in Helvetica by a hand-written content
stream (nothing but the standard library).

Usage: make_sample.py OUT.pdf
"""
import sys


def nir(base13):
    return f"{base13} {97 - int(base13.replace(' ', '')) % 97:02d}"


def rib_key(bank, branch, account):
    return 97 - (89 * int(bank) + 15 * int(branch) + 3 * int(account)) % 97


def iban(bank, branch, account):
    bban = f"{bank}{branch}{account}{rib_key(bank, branch, account):02d}"
    digits = "".join(str(int(c, 36)) for c in bban + "FR00")
    code = f"FR{98 - int(digits) % 97:02d}{bban}"
    return " ".join(code[i:i + 4] for i in range(0, len(code), 4))


def luhn_complete(prefix):
    for last in range(10):
        number = prefix + str(last)
        total = 0
        for i, c in enumerate(reversed(number)):
            d = int(c) * (2 if i % 2 else 1)
            total += d - 9 if d > 9 else d
        if total % 10 == 0:
            return number
    raise ValueError(prefix)


SIRET = luhn_complete("4281937560001")
LINES = [
    (16, "Cabinet Verlaque & Associés"),
    (11, "12 rue des Tilleuls, 69003 Lyon"),
    (11, ""),
    (11, "Madame Camille Zorbec"),
    (11, "27 avenue des Glycines"),
    (11, "33800 Bordeaux"),
    (11, ""),
    (11, "Lyon, le 14 mars 2024"),
    (11, ""),
    (13, "Objet : votre dossier d'indemnisation"),
    (11, ""),
    (11, "Madame Zorbec,"),
    (11, ""),
    (11, "Nous accusons réception de votre demande du 2 février 2024. Pour la traiter, nous avons"),
    (11, "relevé les informations suivantes, que nous vous remercions de vérifier :"),
    (11, ""),
    (11, "Née le 21/07/1985 à Bordeaux, de nationalité française."),
    (11, "N° de sécurité sociale : " + nir("2 85 07 33 063 421")),
    (11, "IBAN : " + iban("30004", "00819", "00012345678")),
    (11, "Téléphone : 06 12 34 56 78"),
    (11, "Courriel : camille.zorbec@exemple.fr"),
    (11, "Employeur : société Brindeval Conseil, SIRET " + f"{SIRET[:3]} {SIRET[3:6]} {SIRET[6:9]} {SIRET[9:]}"),
    (11, ""),
    (11, "Votre conseiller, Monsieur Olivier Dambreuse, reste à votre disposition."),
    (11, ""),
    (11, "Veuillez agréer, Madame, nos salutations distinguées."),
    (11, ""),
    (11, "Document fictif : toute ressemblance avec des personnes réelles serait fortuite."),
]


def escape(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def main():
    rows, y = [], 780.0
    for size, text in LINES:
        if text:
            rows.append(f"BT /F1 {size} Tf 1 0 0 1 60 {y:.1f} Tm ({escape(text)}) Tj ET\n")
        y -= size * 1.5
    content = "".join(rows).encode("cp1252")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
        b"/Contents 5 0 R >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    ]
    pdf, offsets = b"%PDF-1.4\n", []
    for i, body in enumerate(objects):
        offsets.append(len(pdf))
        pdf += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(pdf)
    pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    pdf += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(sys.argv[1], "wb") as f:
        f.write(pdf)


if __name__ == "__main__":
    main()
