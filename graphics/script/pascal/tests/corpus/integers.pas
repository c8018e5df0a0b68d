program Integers;
var
  a, b, i: Integer;
  c: Cardinal;
  big: Int64;
  w: Word;
  by: Byte;
  sh: ShortInt;
begin
  a := 17; b := 5;
  Writeln(IntToStr(a div b) + ' ' + IntToStr(a mod b));
  Writeln(IntToStr(-a div b) + ' ' + IntToStr(-a mod b));
  Writeln(IntToStr(a div -b) + ' ' + IntToStr(a mod -b));
  Writeln(IntToStr(-a div -b) + ' ' + IntToStr(-a mod -b));
  Writeln(IntToStr(-7 div 2) + ' ' + IntToStr(-7 mod 2) + ' ' + IntToStr(7 mod -2));
  i := -1;
  Writeln(IntToStr(a shl 3) + ' ' + IntToStr(a shr 2) + ' ' + IntToStr(i shr 28) + ' ' + IntToStr(i shl 4));
  Writeln(IntToStr(a and b) + ' ' + IntToStr(a or b) + ' ' + IntToStr(a xor b) + ' ' + IntToStr(not a));
  Writeln(IntToStr(Abs(-42)) + ' ' + IntToStr(Sqr(-9)) + ' ' + IntToStr(Abs(a - 100)));
  big := 1;
  for i := 1 to 20 do
    big := big * i;
  Writeln(IntToStr(big));
  Writeln(IntToStr(big div 1000000007) + ' ' + IntToStr(big mod 1000000007));
  big := -9223372036854775807;
  Writeln(IntToStr(big - 1));
  c := 4000000000;
  Writeln(IntToStr(c) + ' ' + IntToStr(c div 3) + ' ' + IntToStr(c - 1));
  w := 65535; by := 200; sh := -100;
  Writeln(IntToStr(w) + ' ' + IntToStr(by) + ' ' + IntToStr(sh) + ' ' + IntToStr(w + by + sh));
  w := 70000;
  by := 300;
  Writeln(IntToStr(w) + ' ' + IntToStr(by));
  Writeln(IntToStr(High(Integer)) + ' ' + IntToStr(Low(Integer)) + ' ' + IntToStr(High(Byte)) + ' ' + IntToStr(High(Word)));
  Writeln(IntToStr(High(Int64)) + ' ' + IntToStr(Low(Int64)) + ' ' + IntToStr(MaxInt));
  Writeln(IntToStr(Ord('A')) + ' ' + IntToStr(Ord(True)) + ' ' + IntToStr(Ord(False)));
  i := 10;
  Inc(i); Inc(i, 5); Dec(i, 3); Dec(i);
  Writeln(IntToStr(i) + ' ' + IntToStr(Succ(i)) + ' ' + IntToStr(Pred(i)));
  if Odd(i) then Writeln('odd') else Writeln('even');
  Writeln(IntToStr(StrToInt('123') + StrToInt('-45') + StrToInt(' 7') + StrToInt('$FF')));
  Writeln(IntToStr(StrToIntDef('q1', -1)) + ' ' + IntToStr(StrToIntDef('99', -1)) + ' ' + IntToStr(StrToIntDef('x1F', 0)) + ' ' + IntToStr(StrToIntDef('-$10', 0)));
  Writeln(IntToStr(StrToInt64('1234567890123')));
  Writeln(IntToStr(2 * 3 + 4 * 5 - 6 div 2) + ' ' + IntToStr((2 + 3) * (4 - 6)));
  Writeln(IntToStr(Round(2.5)) + IntToStr(Round(3.5)) + IntToStr(Round(-2.5)) + IntToStr(Round(-3.5)) + ' ' + IntToStr(Round(2.4999)) + ' ' + IntToStr(Round(-0.5)));
  Writeln(IntToStr(Trunc(9.99)) + ' ' + IntToStr(Trunc(-9.99)) + ' ' + IntToStr(Round(1e10)));
end.
