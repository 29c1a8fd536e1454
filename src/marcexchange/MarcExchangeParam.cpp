#include "marcexchange/MarcExchangeParam.h"

ExchangeParams MarcExchangeParam;
