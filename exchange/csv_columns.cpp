/*
 * Turns the header names of a CSV file into the columns a contact is read from. The name table is
 * run once through the same reduction that each looked-up header goes through, so a match is one
 * hash lookup of equal reduced strings, never a partial or fuzzy comparison. The CSV reader leans
 * on the result twice: it counts known names to choose the separator, then keeps one column per
 * header field to sort the values of later rows. A new or changed name can therefore alter which
 * separator a file is read with, not only where a value lands.
 */
#include "exchange/csv_columns.h"

#include <initializer_list>
#include <unordered_map>
#include <utility>

#include "exchange/text.h"
#include "platform/ascii.h"

namespace maildeck {

namespace {

using C = CsvColumn;

// Header names as phones, mail programs and spreadsheets write them, in
// English, German, French, Spanish, Italian, Dutch and Portuguese, spelt as
// those programs spell them; each is known by its reduced form, and a German
// one also with ae, oe and ue for its umlauts (Strasse, geschaeftlich).
struct ColumnNames {
  CsvColumn column;
  // An initializer_list only points at its elements. They live as long as the entry here because
  // kColumnNames is brace-initialized in place; a list copied out of a temporary ColumnNames would
  // be left dangling.
  std::initializer_list<const char*> names;
};

// One spelling per name is enough where others differ only in case, spaces or punctuation. Digits
// do count: "Phone 1" gives phone1 and is bound to the first phone field, while "Phone 1 - Value"
// gives phone1value and goes to C::Phone, which fills the next free one. In the same way "Address
// 1" is a single line, but "Address 1 - Street" is a street that may hold two.
const ColumnNames kColumnNames[] = {
    {C::FirstName,
     {"First Name", "Given Name", "First", "Forename", "Vorname", "Prénom", "Nombre", "Nome",
      "Voornaam", "Primeiro nome"}},
    {C::Initial,
     {"Initial", "Middle Initial", "Middle Name", "Additional Name", "Middle", "Initiale",
      "Weitere Vornamen", "Zweiter Vorname", "Mittelname", "Deuxième prénom", "Second prénom",
      "Segundo nombre", "Inicial", "Secondo nome", "Iniziale", "Tweede voornaam",
      "Middelste naam", "Initiaal", "Nome do meio", "Segundo nome"}},
    {C::LastName,
     {"Last Name", "Family Name", "Surname", "Last", "Nachname", "Familienname", "Nom",
      "Nom de famille", "Apellidos", "Apellido", "Cognome", "Achternaam", "Sobrenome",
      "Apelido", "Apelidos"}},
    {C::FullName,
     {"Name", "Full Name", "Display Name", "Contact Name", "Anzeigename", "Vollständiger Name",
      "Nom complet", "Nombre completo", "Nome completo", "Naam", "Volledige naam",
      "Weergavenaam"}},
    {C::Company,
     {"Company", "Company Name", "Organization", "Organisation", "Organization Name",
      "Organization 1 - Name", "Firma", "Unternehmen", "Société", "Entreprise", "Empresa",
      "Compañía", "Organización", "Società", "Azienda", "Ditta", "Organizzazione", "Bedrijf",
      "Organisatie", "Organização"}},
    {C::Street,
     {"Address", "Street", "Street Address", "Home Address", "Home Street", "Work Address",
      "Business Address", "Business Street", "Mailing Address", "Address 1 - Street",
      "Straße", "Adresse", "Anschrift", "Straße privat", "Straße geschäftlich",
      "Privat: Adresse", "Dienstlich: Adresse", "Rue", "Rue (domicile)", "Rue (bureau)",
      "Dirección", "Calle", "Calle del domicilio", "Calle del trabajo", "Indirizzo", "Via",
      "Via (ab.)", "Via (uff.)", "Adres", "Straat", "Huisadres, straat", "Werkadres, straat",
      "Endereço", "Rua", "Morada", "Rua residencial", "Rua do endereço comercial"}},
    {C::Address1,
     {"Address 1", "Address Line 1", "Street 1", "Adresse 1", "Dirección 1", "Indirizzo 1",
      "Adres 1", "Endereço 1"}},
    {C::Address2,
     {"Address 2", "Address Line 2", "Street 2", "Home Address 2", "Home Street 2",
      "Work Address 2", "Business Street 2", "Adresse 2", "Adresszusatz", "Straße privat 2",
      "Straße geschäftlich 2", "Privat: Adresse 2", "Dienstlich: Adresse 2",
      "Complément d'adresse", "Rue (domicile) 2", "Rue (bureau) 2", "Dirección 2",
      "Calle del domicilio 2", "Calle del trabajo 2", "Indirizzo 2", "Via (ab.) 2",
      "Via (uff.) 2", "Adres 2", "Huisadres, straat 2", "Werkadres, straat 2", "Endereço 2",
      "Complemento"}},
    {C::City,
     {"City", "Town", "Locality", "Home City", "Work City", "Business City", "Address 1 - City",
      "Ort", "Stadt", "Wohnort", "Ort privat", "Ort geschäftlich", "Privat: Ort",
      "Dienstlich: Ort", "Ville", "Localité", "Ville (domicile)", "Ville (bureau)", "Ciudad",
      "Localidad", "Población", "Ciudad de residencia", "Ciudad de trabajo", "Città",
      "Località", "Comune", "Città (ab.)", "Città (uff.)", "Plaats", "Woonplaats", "Stad",
      "Huisadres, plaats", "Werkadres, plaats", "Cidade", "Localidade", "Cidade residencial",
      "Cidade do endereço comercial"}},
    {C::State,
     {"State", "Region", "Province", "State/Province", "Home State", "Work State",
      "Business State", "Address 1 - Region", "Bundesland", "Kanton", "Region privat",
      "Region geschäftlich", "Bundesland/Kanton privat", "Privat: Bundesland",
      "Dienstlich: Bundesland", "Région", "Département", "Dép/Région (domicile)",
      "Dép/Région (bureau)", "État", "Provincia", "Estado", "Región",
      "Provincia o estado de domicilio", "Provincia o estado de trabajo", "Regione",
      "Provincia (ab.)", "Provincia (uff.)", "Provincie", "Regio", "Huisadres, provincie",
      "Werkadres, provincie", "Distrito", "Região", "Estado do endereço comercial"}},
    {C::ZipCode,
     {"Zip", "Zip Code", "Postal Code", "Postcode", "Zip/Postal Code", "Home Zip Code",
      "Home Postal Code", "Work Zip Code", "Work Postal Code", "Business Postal Code",
      "Address 1 - Postal Code", "PLZ", "Postleitzahl", "Postleitzahl privat",
      "Postleitzahl geschäftlich", "Privat: PLZ", "Dienstlich: PLZ", "Code postal", "CP",
      "Code postal (domicile)", "Code postal (bureau)", "Código postal",
      "Código postal de residencia", "Código postal del trabajo", "CAP", "Codice postale",
      "CAP (ab.)", "CAP (uff.)", "Huisadres, postcode", "Werkadres, postcode", "CEP",
      "CEP residencial", "CEP do endereço comercial"}},
    {C::Phone,
     {"Phone", "Telephone", "Phone Number", "Mobile", "Mobile Phone", "Mobile Number", "Cell",
      "Cell Phone", "Home Phone", "Work Phone", "Business Phone", "Primary Phone",
      "Other Phone", "Phone 1 - Value", "Phone 2 - Value", "Phone 3 - Value", "Telefon",
      "Telefonnummer", "Handy", "Mobil", "Mobiltelefon", "Telefon privat",
      "Telefon geschäftlich", "Weiteres Telefon", "Tel. privat", "Tel. dienstlich",
      "Mobil-Tel.-Nr.", "Téléphone", "Tél.", "Portable", "Téléphone mobile", "Tél. mobile",
      "Téléphone (domicile)", "Téléphone (bureau)", "Teléfono", "Móvil", "Celular",
      "Teléfono móvil", "Teléfono particular", "Teléfono del trabajo", "Telefono",
      "Cellulare", "Telefono (ab.)", "Telefono (uff.)", "Telefoon", "Telefoonnummer", "Mobiel",
      "Mobiele telefoon", "Telefoon thuis", "Telefoon op werk", "Telefone", "Telemóvel",
      "Telefone residencial", "Telefone comercial"}},
    {C::Phone1, {"Phone 1"}},
    {C::Phone2, {"Phone 2"}},
    {C::Date,
     {"Birthday", "Birthdate", "Date of Birth", "Date", "Anniversary", "Geburtstag",
      "Geburtsdatum", "Jahrestag", "Datum", "Anniversaire", "Date de naissance", "Cumpleaños",
      "Fecha de nacimiento", "Aniversario", "Fecha", "Compleanno", "Data di nascita",
      "Anniversario", "Data", "Verjaardag", "Geboortedatum", "Jubileum", "Aniversário",
      "Data de nascimento"}},
    {C::Date1, {"Date 1"}},
    {C::Date2, {"Date 2"}},
    {C::Associate,
     {"Associate", "Assistant", "Assistant's Name", "Spouse", "Name des Assistenten",
      "Assistent", "Ehepartner", "Partner", "Assistant(e)", "Nom de l'assistant(e)",
      "Conjoint(e)", "Conjoint", "Asistente", "Cónyuge", "Assistente", "Nome assistente",
      "Coniuge", "Naam assistent", "Cônjuge", "Nome do assistente"}},
    {C::Notes,
     {"Notes", "Note", "Comment", "Comments", "Notizen", "Notiz", "Bemerkung", "Bemerkungen",
      "Kommentar", "Remarques", "Commentaire", "Commentaires", "Notas", "Comentarios",
      "Observaciones", "Commenti", "Notities", "Notitie", "Opmerkingen", "Observações",
      "Comentários", "Anotações"}},
    {C::Comment1, {"Comment 1"}},
    {C::Comment2, {"Comment 2"}},
    {C::Categories,
     {"Categories", "Category", "Groups", "Group", "Group Membership", "Kategorien",
      "Kategorie", "Gruppe", "Gruppen", "Catégories", "Catégorie", "Groupe", "Groupes",
      "Categorías", "Categoría", "Grupo", "Grupos", "Categorie", "Categoria", "Gruppo",
      "Gruppi", "Categorieën", "Groep", "Groepen", "Categorias"}},
    {C::LabelKind, {"Label Kind"}},
    {C::LabelTitle, {"Label Title"}},
    {C::CategoryNumbers, {"Category Numbers"}},
    {C::CategoryNames, {"Category Names"}},
    {C::AddressBlock, {"Address Block"}},
};

// The German spelling of umlauts without them: ä as ae, Ö as Oe.
std::string withUmlautsSpelt(std::string_view name) {
  // Only umlauts are listed; ß stays in the text and is left to toPlainAscii when the name is
  // reduced.
  static constexpr std::pair<std::string_view, std::string_view> kUmlauts[] = {
      {"ä", "ae"}, {"ö", "oe"}, {"ü", "ue"}, {"Ä", "Ae"}, {"Ö", "Oe"}, {"Ü", "Ue"}};
  std::string out(name);
  for (const auto& [umlaut, spelt] : kUmlauts) {
    // The search goes on from the place just replaced. That ends, since no replacement contains an
    // umlaut, and it catches repeats of the same letter: "geschäftlich" becomes "geschaeftlich".
    for (size_t at = out.find(umlaut); at != std::string::npos; at = out.find(umlaut, at))
      out.replace(at, umlaut.size(), spelt);
  }
  return out;
}

const std::unordered_map<std::string, CsvColumn>& columnNames() {
  // Built on the first call and only read afterwards, so the whole table is not reduced again for
  // each header field. Initialization of a local static is thread-safe, and the returned reference
  // stays valid until the program's statics are destroyed.
  static const std::unordered_map<std::string, CsvColumn> names = [] {
    std::unordered_map<std::string, CsvColumn> table;
    for (const ColumnNames& entry : kColumnNames) {
      for (const char* name : entry.names) {
        // emplace keeps an entry that is already there, so if two columns ever list names with the
        // same reduced form, the one earlier in kColumnNames wins without any message.
        table.emplace(reducedName(name), entry.column);
        // For a name without umlauts this is the same key again and changes nothing; for "Ort
        // geschäftlich" it adds ortgeschaeftlich beside the form toPlainAscii leads to.
        table.emplace(reducedName(withUmlautsSpelt(name)), entry.column);
      }
    }
    return table;
  }();
  return names;
}

}  // namespace

// Also used by the CSV reader to read the label kind, where "Free-Style" has to come out as
// freestyle, so a change to the reduction reaches beyond header names.
std::string reducedName(std::string_view name) {
  std::string out;
  // Conversion has to come before the filter below: the bytes of an accented letter are not ASCII
  // letters and would simply be dropped, leaving "Prénom" as prnom. The loop runs over a temporary
  // string, which the range-for keeps alive until it ends.
  for (char c : isPrintableAscii(name) ? std::string(name) : toPlainAscii(name)) {
    // Digits are kept because they alone tell "Date 1" from "Date 2".
    if (isAsciiAlnum(c)) out += lowerAscii(c);
  }
  return out;
}

CsvColumn csvColumnFor(std::string_view headerName) {
  std::string_view name = headerName;
  // On a name shorter than three bytes substr just returns what there is, so the comparison fails
  // and nothing is removed. Only the view is moved; the caller's text is untouched.
  if (name.substr(0, 3) == "\xEF\xBB\xBF") name.remove_prefix(3);
  auto it = columnNames().find(reducedName(name));
  // The name must match as a whole: "Home Phone" is known, but "Home Phone 2" reduces to
  // homephone2, which is not in the table, and gives Unknown. So does a blank header, whose
  // reduced form is empty. The reader lists nonblank unknown names among its remarks and skips
  // their values.
  return it == columnNames().end() ? C::Unknown : it->second;
}

}  // namespace maildeck
