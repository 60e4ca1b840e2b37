/*
 * Adds rows to WPS by binding all eight fields of the one prepared statement afresh for each row,
 * then sorts the result into added, duplicate or failed, passing on the error only for a failure.
 */
#include "WpsInserter.h"

namespace pilvane {

WpsInserter::WpsInserter(Database& db) : insert_(db.prepare(kWpsInsertSql)) {}

WpsInsertOutcome WpsInserter::insert(const WpsRow& row)
{
    std::optional<DbError> refused;
    try {
        insert_.bind(1, row.Name);
        insert_.bind(2, row.Group);
        insert_.bind(3, row.Type);
        insert_.bind(4, row.NS);
        insert_.bind(5, row.WE);
        insert_.bind(6, row.Lat);
        insert_.bind(7, row.Lon);
        // Rows without a frequency have always been stored with the integer 0.
        if (row.Frequency == 0.0)
            insert_.bind(8, int64_t{0});
        else
            insert_.bind(8, row.Frequency);
        refused = insert_.tryExecute();
    } catch (const DbError& e) {
        // A failed bind never reaches tryExecute, so the statement is reset here for the next row.
        insert_.reset();
        refused = e;
    }
    if (!refused)
        return {};
    if (refused->kind() == DbErrorKind::DuplicateKey)
        return {WpsInsertResult::Duplicate, std::nullopt};
    return {WpsInsertResult::Failed, std::move(refused)};
}

} // namespace pilvane
