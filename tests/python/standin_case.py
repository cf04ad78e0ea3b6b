"""A test case class whose tests share one local stand-in of the cloud service,
started for the class, reset before each test and stopped after the class.
The loaded tavrin_service module's waits are shortened first."""
import unittest

from shortened_waits import shorten_waits
from tavrin_standin.harness import StandIn


class StandInTestCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shorten_waits()
        cls.standin = StandIn().start()

    @classmethod
    def tearDownClass(cls):
        cls.standin.stop()

    def setUp(self):
        self.standin.reset()
