// Takes two lists of integers through insertion at both ends, sorting,
// splicing, merging, removal at both ends, removal of adjacent repeats,
// exchange, assignment from a range and removal by value, printing the
// affected list after every step.
#include <algorithm>
#include <iostream>
#include <iterator>
#include <list>

namespace {

// Writes every element followed by one space, or says in words that there is
// none. It never ends the line: the caller's next heading does that.
void displayList(const std::list<int> &list)
{
    if (list.empty()) {
        std::cout << "List is empty";
    } else {
        std::ostream_iterator<int> output(std::cout, " ");
        std::copy(list.begin(), list.end(), output);
    }
}

} // namespace

int main()
{
    const int elementCount = 4;
    const int sourceArray[elementCount] = {2, 6, 4, 8};
    std::list<int> values;
    std::list<int> otherValues;

    values.push_front(1);
    values.push_front(2);
    values.push_back(4);
    values.push_back(3);
    std::cout << "values contains: ";
    displayList(values);

    // Every later heading starts with the newline that ends the previous line.
    values.sort();
    std::cout << "\nvalues after sorting contains: ";
    displayList(values);

    otherValues.insert(otherValues.begin(), sourceArray, sourceArray + elementCount);
    std::cout << "\notherValues contains: ";
    displayList(otherValues);

    values.splice(values.end(), otherValues);
    std::cout << "\nAfter splice values contains: ";
    displayList(values);

    values.sort();
    std::cout << "\nvalues contains: ";
    displayList(values);

    otherValues.insert(otherValues.begin(), sourceArray, sourceArray + elementCount);
    otherValues.sort();
    std::cout << "\notherValues contains: ";
    displayList(otherValues);

    // Both lists are sorted, as merge requires.
    values.merge(otherValues);
    std::cout << "\nAfter merge:\n   values contains: ";
    displayList(values);
    std::cout << "\n   otherValues contains: ";
    displayList(otherValues);

    values.pop_front();
    values.pop_back();
    std::cout << "\nAfter pop_front and pop_back values contains:\n";
    displayList(values);

    values.unique();
    std::cout << "\nAfter unique values contains: ";
    displayList(values);

    values.swap(otherValues);
    std::cout << "\nAfter swap:\n   values contains: ";
    displayList(values);
    std::cout << "\n   otherValues contains: ";
    displayList(otherValues);

    values.assign(otherValues.begin(), otherValues.end());
    std::cout << "\nAfter assign values contains: ";
    displayList(values);

    values.merge(otherValues);
    std::cout << "\nvalues contains: ";
    displayList(values);

    values.remove(4);
    std::cout << "\nAfter remove( 4 ) values contains: ";
    displayList(values);

    std::cout << std::endl;
    return 0;
}
