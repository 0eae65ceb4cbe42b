/*
 * Builds each table on first use and hands out that one instance.
 */
#include "img/Picture/dxtColorTables.h"

namespace DXTColor {

const WideningTables &Widening()
{
  static const WideningTables tables;
  return tables;
}

const PairOrder &Pairs()
{
  static const PairOrder order;
  return order;
}

} // namespace DXTColor
