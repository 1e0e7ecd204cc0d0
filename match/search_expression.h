// Placeholder until the pattern language lands.
#pragma once

namespace trellion {
class SearchExpression {};
} // namespace trellion
