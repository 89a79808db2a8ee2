"""Orifice-plate bore sizing for a gas flow, ISO 5167-1:1991 and vena-contracta taps, with the
digits of the program's printed report, and the properties of water and steam. See
help(orifice.size), help(orifice.size_row), help(orifice.rate) and help(orifice.steam_properties)."""
from ._orifice import (CalculationError, InputError, Iso2003, NoBoreError, Rating, Result,
                       SteamProperties, Uncertainty, __doc__, __version__, join_pages, rate, size,
                       size_row, steam_properties)

__all__ = ["size", "size_row", "rate", "join_pages", "steam_properties", "Result", "Rating",
           "Iso2003", "Uncertainty", "SteamProperties", "InputError", "CalculationError",
           "NoBoreError"]
