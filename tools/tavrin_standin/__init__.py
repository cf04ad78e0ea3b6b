"""Local stand-in of the cloud service; tests start it through StandIn."""

from .harness import StandIn, StandInError  # noqa: F401
