/*
 * Builds the whole database answer in one go from a fixed table, one checksummed sentence per row
 * and the closing one last, so repeated calls return the same bytes.
 */
#include "sim/SimDatabase.h"

#include "sim/SimSentences.h"

QByteArray SimDatabaseAnswer()
{
    struct Entry {
        const char *Name;
        const char *Source; // hexadecimal, as the device sends it
        const char *Value;
    };
    // Values carry no commas: each is one field.
    static constexpr Entry entries[] = {
        {"Latitude", "01", "52 22.514 N"},   {"Longitude", "01", "004 53.872 E"},
        {"SOG", "01", "5.8 kn"},             {"COG", "01", "212.4"},
        {"Heading", "02", "209.0 M"},        {"Variation", "02", "1.2 E"},
        {"Depth", "04", "12.6 m"},           {"Water Speed", "04", "5.5 kn"},
        {"Water Temp", "02", "14.2 C"},      {"App. Wind Angle", "01", "38"},
        {"App. Wind Speed", "01", "14.9 kn"}, {"Baro", "101", "1013.2 hPa"},
        {"Log", "04", "1523.4 nm"},          {"Time", "01", "10:24:07"},
        {"Filter State", "80", "3"},         {"Rudder", "08", "-2.5"},
    };
    QByteArray answer;
    // The first row's body is PZRTDB,R,Latitude,01,52 22.514 N. The QByteArray stands first so
    // that each + joins text; two plain char pointers cannot be added.
    for (const Entry &e : entries)
        answer += SimSentence(QByteArray("PZRTDB,R,") + e.Name + ',' + e.Source + ',' + e.Value);
    answer += SimSentence("PZRTDB,R,");
    return answer;
}
