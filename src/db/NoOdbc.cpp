// Builds without an ODBC driver manager: connection strings cannot be opened.
#include "Engine.h"

namespace pilvane::detail {

std::unique_ptr<Connection> OpenOdbc(const std::string&, const std::string& shownName, std::shared_ptr<LockWaitBudget>,
                                     const std::filesystem::path&)
{
    throw DbError(DbErrorKind::CannotOpen, 0, "cannot open " + shownName + ": this build has no ODBC support");
}

} // namespace pilvane::detail
