/*
 * Chooses the database from the location's prefix, and ranks rows already sorted best first.
 */
#include "tools/board/store.h"

namespace veltora::board {

std::unique_ptr<Store> OpenStore(const std::string& location, int connections) {
  if (location.starts_with("postgresql://") || location.starts_with("postgres://")) {
    return OpenPostgresStore(location, connections);
  }
  return OpenSqliteStore(location);
}

void AssignRanks(std::vector<BestRow>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Distances 90, 80, 80, 70 get ranks 1, 2, 2, 4.
    rows[i].rank = i > 0 && rows[i].distance == rows[i - 1].distance
                       ? rows[i - 1].rank
                       : static_cast<long long>(i) + 1;
  }
}

}  // namespace veltora::board
